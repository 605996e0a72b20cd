// Dispatching what a user-interface test has queued, without ever waiting
// for input, and with a bound: a handler that keeps the queue full (a
// message that posts itself again, a slip in the dispatch) fails the test
// after a generous number of messages instead of spinning until the outer
// time limit.
#ifndef KV_TESTS_SUPPORT_PUMP_H
#define KV_TESTS_SUPPORT_PUMP_H

#include <gtest/gtest.h>

#include <windows.h>

// Far more messages than any test queues between two pumps.
#define KV_PUMP_LIMIT 100000

// Dispatches the queued messages. With keepQuit a WM_QUIT met is posted
// again and ends the pump; without, it is taken like any other message.
// The number of messages dispatched.
inline int KvPumpQueued(int keepQuit)
{
    MSG m;
    int dispatched = 0;
    while (::PeekMessageA(&m, 0, 0, 0, PM_REMOVE)) {
        if (keepQuit && m.message == WM_QUIT) {
            ::PostQuitMessage((int)m.wParam);
            break;
        }
        if (dispatched == KV_PUMP_LIMIT) {
            ADD_FAILURE() << "the message queue never ran dry: " << KV_PUMP_LIMIT
                          << " messages dispatched, the last " << m.message;
            break;
        }
        ::TranslateMessage(&m);
        ::DispatchMessageA(&m);
        ++dispatched;
    }
    return dispatched;
}

#endif
