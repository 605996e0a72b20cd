// The scripted user: every verb against a small demonstration dialog, the
// failure exit (3) and the exit when nobody is left to answer (4), and a
// snapshot that shows the dialog.
#include <gtest/gtest.h>

#include <png.h>

#include "platform_ui_ids.h"
#include "ui_test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace {

// DemoProc fills these fields only when it gets IDOK, and RunDemo zeroes them before each dialog,
// so a run that ends any other way leaves zeros and empty strings here.
struct DemoResult {
  int focusId;
  int accepted;
  char password[64];
  char directory[128];
};

// DemoProc can reach the results only through this global, because the dialog is started with a
// zero parameter.
DemoResult g_demo;

// A dialog procedure returns TRUE for a message it handled and FALSE to leave it to the dialog
// manager. IDOK ends the dialog with 1. IDCANCEL ends it with 2 only when the question is answered
// yes, so a NO answer leaves the dialog running.
INT_PTR CALLBACK DemoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemTextA(hwnd, IDC_DEMO_DIR, "C:\\Program Files\\Zorva");
      // With this 8-character limit, typing "secret" and then "12345" gives "secret12": 6 + 5 = 11
      // characters are typed, and the last 3 are dropped.
      SendDlgItemMessageA(hwnd, IDC_DEMO_PASSWORD, EM_LIMITTEXT, 8, 0);
      SetDlgItemTextA(hwnd, IDC_DEMO_PERCENT, "50%");
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Focus is read when IDOK arrives, so it shows where the keyboard focus was when ENTER was
        // pressed.
        g_demo.focusId = GetDlgCtrlID(GetFocus());
        g_demo.accepted = static_cast<int>(IsDlgButtonChecked(hwnd, IDC_DEMO_ACCEPT));
        // The sizeof limits cut the copies at 63 and 127 characters plus the terminator.
        GetDlgItemTextA(hwnd, IDC_DEMO_PASSWORD, g_demo.password, sizeof(g_demo.password));
        GetDlgItemTextA(hwnd, IDC_DEMO_DIR, g_demo.directory, sizeof(g_demo.directory));
        EndDialog(hwnd, 1);
      } else if (LOWORD(wParam) == IDCANCEL) {
        if (MessageBoxA(hwnd, "Do you want to abort this installation ?", "Install", MB_YESNO | MB_ICONQUESTION) == IDYES)
          EndDialog(hwnd, 2);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// The name is appended directly, because TempDir() ends with a path separator. The path is
// returned whether or not the file could be written.
std::string WriteScript(const char* name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  FILE* f = fopen(path.c_str(), "w");
  if (f) {
    fputs(text.c_str(), f);
    fclose(f);
  }
  return path;
}

/* Runs the demonstration dialog under a script, in the forked child of a
 * death test: the exit code says what happened. */
[[noreturn]] void RunDemo(const std::string& script, int (*verify)(INT_PTR)) {
  // An empty script stands for "no KV_SCRIPT at all", which the exit-4 test needs.
  if (script.empty()) unsetenv("KV_SCRIPT");
  else setenv("KV_SCRIPT", script.c_str(), 1);
  memset(&g_demo, 0, sizeof(g_demo));
  INT_PTR r = DialogBoxParamA(0, MAKEINTRESOURCEA(IDD_DEMO), 0, DemoProc, 0);
  // This only ever gives 0 or 1, so exit codes 3 and 4 must come from the script runner ending the
  // process before DialogBoxParamA returns. _exit skips the atexit handlers of the forked child.
  _exit(verify(r) ? 0 : 1);
}

// Every effect of the all-verbs script must be present: OK pressed, focus on the password control,
// box checked, password cut to 8 characters, and the directory replaced.
int AllVerbsDone(INT_PTR r) {
  return r == 1 && g_demo.focusId == IDC_DEMO_PASSWORD && g_demo.accepted == 1 &&
         strcmp(g_demo.password, "secret12") == 0 && strcmp(g_demo.directory, "D:\\Apps") == 0;
}

int Cancelled(INT_PTR r) {
  return r == 2;
}

}  // namespace

// The doubled backslashes give "\\" in the script text, and the dialog text has one backslash, so
// the script quoting reads "\\" as one backslash. Checking twice and then unchecking leaves the
// box clear, and the click sets it again, so accepted ends as 1. Each click on 2 opens the abort
// question; answering NO keeps the dialog. The second answer matches only the start of the text,
// with "...".
TEST(ScriptTest, EveryVerbActsAsAUserWould) {
  std::string script = WriteScript("all_verbs.kvs",
    "# the demonstration dialog\n"
    "wait \"Zorva Setup\"\n"
    "\n"
    "expect 221 \"C:\\\\Program Files\\\\Zorva\"\n"
    "type 240 \"secret\"\n"
    "expect 240 \"secret\"\n"
    "type 240 \"12345\"\n"
    "expect 240 \"secret12\"\n"
    "settext 221 \"D:\\\\Apps\"\n"
    "check 239\n"
    "check 239\n"
    "uncheck 239\n"
    "click 239\n"
    "click 2\n"
    "answer NO \"Do you want to abort this installation ?\" \"Install\"\n"
    "click 2\n"
    "answer NO \"Do you want to abort\" ...\n"
    "key TAB\n"
    "key ENTER\n");
  EXPECT_EXIT(RunDemo(script, AllVerbsDone), ::testing::ExitedWithCode(0), "");
}

TEST(ScriptTest, EscapeAndAnsweredMessageBoxEndTheDialog) {
  // ESCAPE acts as IDCANCEL, which opens the question; YES makes DemoProc end the dialog with 2.
  std::string script = WriteScript("cancel.kvs", "key ESCAPE\nanswer YES\n");
  EXPECT_EXIT(RunDemo(script, Cancelled), ::testing::ExitedWithCode(0), "");
}

TEST(ScriptTest, FailedLinesEndWithExitCodeThreeAndSayWhatWasFound) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
    {"wait \"Nope\"\n", "KV_SCRIPT line 1: a window \"Nope\" / windows \"Zorva Setup\""},
    {"wait \"Zorva Setup\"\nexpect 240 \"wrong\"\n", "KV_SCRIPT line 2: text \"wrong\" in control 240 / found \"\""},
    {"click 777\n", "KV_SCRIPT line 1: a visible control 777 / none in the window \"Zorva Setup\""},
    {"answer YES\n", "KV_SCRIPT line 1: a message box to answer YES / no message box"},
    {"# comment\nclick 2\nanswer YES \"Other\"\n",
     "KV_SCRIPT line 3: a message box \"Other\" / message box \"Do you want to abort this installation \\?\""},
    {"click 2\nanswer YES \"Do you want to abort this installation ?\" \"Setup\"\n",
     "KV_SCRIPT line 2: a message box captioned \"Setup\" / message box captioned \"Install\""},
    {"click 2\nanswer YES \"Do you want to quit\" ...\n",
     "KV_SCRIPT line 2: a message box beginning \"Do you want to quit\" / message box \"Do you want to abort"},
    {"jump 1\n", "KV_SCRIPT line 1: a script line"},
  };
  // Every case rewrites the same file before its child is forked, so each child reads only its own
  // script.
  for (const Case& c : cases) {
    std::string script = WriteScript("failing.kvs", c.script);
    EXPECT_EXIT(RunDemo(script, Cancelled), ::testing::ExitedWithCode(3), c.message) << c.script;
  }
}

TEST(ScriptTest, NobodyToWaitForEndsWithExitCodeFour) {
  std::string script = WriteScript("short.kvs", "wait \"Zorva Setup\"\n");
  // The script runs out while the dialog still waits for a user, so the runner ends with 4.
  EXPECT_EXIT(RunDemo(script, Cancelled), ::testing::ExitedWithCode(4), "KV_SCRIPT is used up.*no user to wait for");
  EXPECT_EXIT(RunDemo("", Cancelled), ::testing::ExitedWithCode(4), "no KV_SCRIPT.*no user to wait for");
}

TEST(ScriptTest, SnapshotWritesTheActiveWindowAsPng) {
  std::string png = std::string(KV_UI_OUTPUT_DIR) + "/demo-dialog.png";
  // The old file is removed so that a file left by an earlier run cannot pass the test.
  unlink(png.c_str());
  std::string script = WriteScript("snapshot.kvs",
    "type 240 \"secret\"\n"
    "check 239\n"
    "snapshot \"" + png + "\"\n"
    "key ESCAPE\n"
    "answer YES\n");
  EXPECT_EXIT(RunDemo(script, Cancelled), ::testing::ExitedWithCode(0), "");
  FILE* f = fopen(png.c_str(), "rb");
  ASSERT_TRUE(f != 0) << png;
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_stdio(&image, f));
  // RGB gives 3 bytes per pixel, which matches the stride of the counting loop below.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, 0, pixels.data(), 0, 0));
  fclose(f);
  // 260 x 150 dialog units of an 8 point font, and the frame.
  EXPECT_GT(image.width, 300u);
  EXPECT_GT(image.height, 200u);
  int dark = 0, caption = 0;
  // The i + 2 bound keeps the last read inside the buffer even if the size were not a multiple of
  // 3.
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    if (pixels[i] < 80 && pixels[i + 1] < 80 && pixels[i + 2] < 80) dark++;
    // Only exact matches of this colour count, so anti-aliased edges are left out.
    if (pixels[i] == 10 && pixels[i + 1] == 36 && pixels[i + 2] == 106) caption++;
  }
  EXPECT_GT(dark, 500);     // text and frames
  EXPECT_GT(caption, 2000); // the caption bar
}
