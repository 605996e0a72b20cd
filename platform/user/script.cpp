/* The scripted user of the POSIX USER32. KV_SCRIPT names a file of lines
 * such as `click 102`, `expect 221 "C:\\Zorva"` or `answer YES "text"
 * "caption"` (text and caption of the box optional); whenever the program
 * waits for input, the next line is performed as a user would: through the
 * program's own message queue. A line that cannot be satisfied ends the
 * program with exit code 3 and says what was wanted and what was found.
 *
 * `watch "CAPTION" ID "TEXT" "FILE.png"` looks on while the program works
 * without waiting for input (an installation run): the first time drawing
 * into the window CAPTION ends while its control ID shows TEXT, the window
 * is saved to FILE.png as it stands.
 *
 * `answer OK "TEXT" ...` answers a message box whose text begins with TEXT. */
#include "user_internal.h"

#include "scriptlines.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

namespace {

struct Script {
  std::string path;
  std::vector<KvScriptLine> lines;
  size_t next;
  double waitDeadline;
  int loaded;
};

Script g_script;

std::vector<KvScriptWatch> g_watches;

void Fail(int line, const std::string& wanted, const std::string& found) {
  fprintf(stderr, "KV_SCRIPT line %d: %s / %s\n", line, wanted.c_str(), found.c_str());
  fflush(stderr);
  _exit(3);
}

int Load() {
  const char* path = getenv("KV_SCRIPT");
  if (!path || !*path) return 0;
  if (g_script.loaded && g_script.path == path) return 1;
  g_script = Script();
  g_script.path = path;
  g_script.loaded = 1;
  if (!KvScriptRead(path, &g_script.lines)) {
    fprintf(stderr, "KV_SCRIPT: cannot read %s\n", path);
    fflush(stderr);
    _exit(3);
  }
  return 1;
}

std::string Captions() {
  std::string found;
  std::vector<KvWindow*>& z = KvTopLevels();
  for (size_t i = 0; i < z.size(); i++)
    if (z[i]->style & WS_VISIBLE) {
      if (!found.empty()) found += ", ";
      found += KvScriptQuote(z[i]->text);
    }
  return found.empty() ? "no visible window" : "windows " + found;
}

std::string ActiveName() {
  KvWindow* a = KvWin(KvActiveTopLevel());
  return a ? "the window " + KvScriptQuote(a->text) : "no active window";
}

void Collect(KvWindow* parent, std::vector<KvWindow*>* out) {
  for (size_t i = 0; i < parent->children.size(); i++)
    if (parent->children[i]->style & WS_VISIBLE) out->push_back(parent->children[i]);
  for (size_t i = 0; i < parent->children.size(); i++) {
    KvWindow* c = parent->children[i];
    if ((c->style & WS_VISIBLE) && c->isDialog) Collect(c, out);
  }
}

KvWindow* FindControl(int line, const std::string& word) {
  char* end = 0;
  long id = strtol(word.c_str(), &end, 0);
  if (word.empty() || *end) Fail(line, "a control identifier", KvScriptQuote(word));
  KvWindow* top = KvWin(KvActiveTopLevel());
  if (top) {
    std::vector<KvWindow*> all;
    Collect(top, &all);
    for (size_t i = 0; i < all.size(); i++)
      if (all[i]->id == static_cast<int>(id)) return all[i];
  }
  char want[64];
  snprintf(want, sizeof(want), "a visible control %ld", id);
  Fail(line, want, "none in " + ActiveName());
  return 0;
}

void PostClick(KvWindow* c) {
  RECT r;
  GetClientRect(c->handle, &r);
  LPARAM at = MAKELONG(r.right / 2, r.bottom / 2);
  if (c->style & WS_DISABLED) return;  // a disabled control takes no clicks
  PostMessageA(c->handle, WM_LBUTTONDOWN, 1, at);
  PostMessageA(c->handle, WM_LBUTTONUP, 0, at);
}

void PostKey(HWND h, int vk) {
  PostMessageA(h, WM_KEYDOWN, vk, 1);
  PostMessageA(h, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

int Perform(const KvScriptLine& l, int timersPending) {
  std::vector<std::string> w;
  std::vector<int> q;
  if (!KvScriptSplit(l.text, &w, &q) || w.empty()) Fail(l.number, "a script line", KvScriptQuote(l.text));
  const std::string& verb = w[0];
  size_t n = w.size();
  if (verb == "wait" && n == 2 && q[1]) {
    std::vector<KvWindow*>& z = KvTopLevels();
    for (size_t i = 0; i < z.size(); i++)
      if ((z[i]->style & WS_VISIBLE) && z[i]->text == w[1]) {
        g_script.waitDeadline = 0;
        return KV_SCRIPT_DONE_LINE;
      }
    double now = KvNow();
    if (!g_script.waitDeadline) g_script.waitDeadline = now + 10.0;
    if (!timersPending || now >= g_script.waitDeadline)
      Fail(l.number, "a window " + KvScriptQuote(w[1]), Captions());
    return KV_SCRIPT_WAITING;
  }
  if ((verb == "click" || verb == "check" || verb == "uncheck") && n == 2 && !q[1]) {
    KvWindow* c = FindControl(l.number, w[1]);
    if (verb == "click") PostClick(c);
    else {
      int want = verb == "check";
      if ((SendMessageA(c->handle, BM_GETCHECK, 0, 0) & 1) != want) PostClick(c);
    }
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "type" && n == 3 && !q[1] && q[2]) {
    KvWindow* c = FindControl(l.number, w[1]);
    HWND h = c->handle;
    SetFocus(h);
    if (!KvWin(h)) return KV_SCRIPT_DONE_LINE;
    LRESULT len = SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(h, EM_SETSEL, len, len);
    for (size_t i = 0; i < w[2].size(); i++) {
      char ch = w[2][i];
      if (ch == '\n') PostKey(h, VK_RETURN);
      else if (ch == '\t') PostKey(h, VK_TAB);
      else PostMessageA(h, WM_CHAR, static_cast<unsigned char>(ch), 1);
    }
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "settext" && n == 3 && !q[1] && q[2]) {
    KvWindow* c = FindControl(l.number, w[1]);
    SendMessageA(c->handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(w[2].c_str()));
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "key" && n == 2 && !q[1]) {
    int vk = w[1] == "ENTER" ? VK_RETURN : w[1] == "ESCAPE" ? VK_ESCAPE : w[1] == "TAB" ? VK_TAB : 0;
    if (!vk) Fail(l.number, "ENTER, ESCAPE or TAB", KvScriptQuote(w[1]));
    HWND target = GetFocus();
    if (!target) target = KvActiveTopLevel();
    if (!target) Fail(l.number, "a window to take the key", Captions());
    PostKey(target, vk);
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "expect" && n == 3 && !q[1] && q[2]) {
    KvWindow* c = FindControl(l.number, w[1]);
    int len = GetWindowTextLengthA(c->handle);
    std::string text(static_cast<size_t>(len) + 1, '\0');
    GetWindowTextA(c->handle, &text[0], len + 1);
    text.resize(strlen(text.c_str()));
    if (text != w[2]) Fail(l.number, "text " + KvScriptQuote(w[2]) + " in control " + w[1], "found " + KvScriptQuote(text));
    return KV_SCRIPT_DONE_LINE;
  }
  // `answer OK "TEXT"` wants the box to say TEXT, `answer OK "TEXT"
  // "CAPTION"` also its caption; `answer OK "TEXT" ...` wants its text to
  // begin with TEXT.
  int prefix = n == 4 && q[2] && !q[3] && w[3] == "...";
  if (verb == "answer" && (n == 2 || (n == 3 && q[2]) || (n == 4 && q[2] && q[3]) || prefix) && !q[1]) {
    int id = KvScriptAnswerId(w[1]);
    if (!id) Fail(l.number, KvScriptAnswerWords, KvScriptQuote(w[1]));
    KvMessageBoxInfo* box = KvCurrentMessageBox();
    if (!box) Fail(l.number, "a message box to answer " + w[1], "no message box; " + ActiveName());
    if (n >= 3 && !prefix && w[2] != box->text)
      Fail(l.number, "a message box " + KvScriptQuote(w[2]), "message box " + KvScriptQuote(box->text));
    if (prefix && strncmp(box->text, w[2].c_str(), w[2].size()) != 0)
      Fail(l.number, "a message box beginning " + KvScriptQuote(w[2]), "message box " + KvScriptQuote(box->text));
    const std::string& caption = KvWin(box->window)->text;
    if (n == 4 && !prefix && w[3] != caption)
      Fail(l.number, "a message box captioned " + KvScriptQuote(w[3]),
           "message box captioned " + KvScriptQuote(caption));
    HWND b = GetDlgItem(box->window, id);
    if (!b) Fail(l.number, "a " + w[1] + " button", "message box " + KvScriptQuote(box->text) + " without it");
    PostClick(KvWin(b));
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "snapshot" && n == 2 && q[1]) {
    KvWindow* top = KvWin(KvActiveTopLevel());
    if (!top || !top->surface) {
      fprintf(stderr, "KV_SCRIPT line %d: a window to snapshot / %s\n", l.number, Captions().c_str());
      return KV_SCRIPT_DONE_LINE;
    }
    KvUpdateTree(top);
    if (!KvSurfaceWritePng(top->surface, w[1].c_str()))
      fprintf(stderr, "KV_SCRIPT line %d: cannot write %s\n", l.number, w[1].c_str());
    return KV_SCRIPT_DONE_LINE;
  }
  if (verb == "watch" && n == 5 && q[1] && !q[2] && q[3] && q[4]) {
    char* end = 0;
    long id = strtol(w[2].c_str(), &end, 0);
    if (*end) Fail(l.number, "a control identifier", KvScriptQuote(w[2]));
    KvScriptWatch watch = {l.number, w[1], static_cast<int>(id), w[3], w[4]};
    // What was left to draw before the watch began is drawn before it looks.
    KvPaintPending();
    g_watches.push_back(watch);
    return KV_SCRIPT_DONE_LINE;
  }
  Fail(l.number, KvScriptAnyLine, KvScriptQuote(l.text));
  return KV_SCRIPT_NONE;
}

}  // namespace

int KvScriptWatching(void) {
  return !g_watches.empty();
}

void KvScriptDrawn(HWND hwnd) {
  if (g_watches.empty()) return;
  KvWindow* w = KvWin(hwnd);
  KvWindow* top = w ? KvTopLevel(w) : 0;
  if (!top || !top->surface || !(top->style & WS_VISIBLE)) return;
  for (size_t i = 0; i < g_watches.size(); i++) {
    const KvScriptWatch& watch = g_watches[i];
    HWND control = GetDlgItem(top->handle, watch.id);
    KvWindow* c = KvWin(control);
    if (top->text != watch.caption || !c || c->text != watch.text) continue;
    if (!KvSurfaceWritePng(top->surface, watch.file.c_str()))
      fprintf(stderr, "KV_SCRIPT line %d: cannot write %s\n", watch.line, watch.file.c_str());
    g_watches.erase(g_watches.begin() + static_cast<long>(i));
    return;
  }
}

int KvScriptStep(int timersPending) {
  if (!Load()) return KV_SCRIPT_NONE;
  if (g_script.next >= g_script.lines.size()) return KV_SCRIPT_USED_UP;
  const KvScriptLine& l = g_script.lines[g_script.next];
  int r = Perform(l, timersPending);
  if (r == KV_SCRIPT_DONE_LINE) g_script.next++;
  return r;
}
