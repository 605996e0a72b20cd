// Every dialog template of a program, made as the program makes it: each
// control the code looks up is there with the class and kind the code
// treats it as, and nothing else is; pages are hidden children and the
// other dialogs visible windows with their captions; the pages fit the
// wizard's frame above the line over the buttons, and the side picture
// fits beside them.
#include <gtest/gtest.h>

#include "templates.h"

#include "classlib/gdiobjects.h"

#include <string>
#include <vector>

namespace {

// The wizard's frame, which both programs carry.
const ControlRow kFrameControls[] = {
  {IDD_WIZARD, IDC_BACK, &kPushButton},
  {IDD_WIZARD, IDC_NEXT, &kPushButton},
  {IDD_WIZARD, IDCANCEL, &kPushButton},
  {IDD_WIZARD, IDC_FRAME_LINE, &kGreyLine},
};
const int kFrameControlCount = sizeof(kFrameControls) / sizeof(kFrameControls[0]);

// Where the wizard shows the current page and the side picture, in pixels
// of its client area.
const int kPageLeft = 135, kPageTop = 5;
const int kPictureLeft = 5;

INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM) {
  return msg == WM_INITDIALOG;
}

struct Made {
  const TemplateRow* row;
  HWND dialog;
  int controls;  // its children when it was made, before any page was added
};

/* Every template, made once for all tests (a top-level window costs seconds
 * under Wine): the frame first, each page as a child of it, any other
 * dialog on its own. */
class TemplatesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const TemplateRow frame = {IDD_WIZARD, "%PRODUCT% Installation"};
    Make(&frame, 0);
    for (int i = 0; i < kProgramTemplateCount; i++)
      Make(&kProgramTemplates[i], kProgramTemplates[i].caption ? 0 : made_[0].dialog);
  }

  static void TearDownTestSuite() {
    for (size_t i = made_.size(); i-- > 0;)
      if (made_[i].dialog) DestroyWindow(made_[i].dialog);
    made_.clear();
  }

  static void Make(const TemplateRow* row, HWND parent) {
    Made m = {row, CreateDialogParamA(GetModuleHandleA(0), MAKEINTRESOURCEA(row->id), parent, QuietProc, 0), 0};
    for (HWND c = GetWindow(m.dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) m.controls++;
    made_.push_back(m);
  }

  static const Made* Frame() { return &made_[0]; }

  static std::vector<Made> made_;
};

std::vector<Made> TemplatesTest::made_;

std::string ClassOf(HWND w) {
  char name[64] = "";
  GetClassNameA(w, name, sizeof(name));
  return name;
}

std::string TextOf(HWND w) {
  char text[256] = "";
  GetWindowTextA(w, text, sizeof(text));
  return text;
}

/* The template's rows are all there, of their kind, and they are all it has. */
void ExpectControls(const Made& m, const ControlRow* rows, int count) {
  int templateId = m.row->id;
  int expected = 0;
  for (int i = 0; i < count; i++) {
    const ControlRow& r = rows[i];
    if (r.templateId != templateId) continue;
    expected++;
    HWND c = GetDlgItem(m.dialog, r.id);
    if (!c) {
      ADD_FAILURE() << "template " << templateId << " has no control " << r.id;
      continue;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
    int bordered = (style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE);
    EXPECT_STREQ(r.kind->className, ClassOf(c).c_str()) << "template " << templateId << " control " << r.id;
    EXPECT_EQ(r.kind->type, style & r.kind->typeMask) << "template " << templateId << " control " << r.id;
    EXPECT_EQ(r.kind->flags, style & r.kind->flags) << "template " << templateId << " control " << r.id;
    EXPECT_EQ(r.kind->bordered, bordered) << "template " << templateId << " control " << r.id;
    EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE), style & (WS_CHILD | WS_VISIBLE))
        << "template " << templateId << " control " << r.id;
  }
  EXPECT_EQ(expected, m.controls) << "controls of template " << templateId;
}

RECT RectIn(HWND w, HWND parent) {
  RECT r;
  GetWindowRect(w, &r);
  MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

TEST_F(TemplatesTest, PagesAreHiddenChildrenAndTheOthersVisibleWindowsWithTheirCaptions) {
  for (const Made& m : made_) {
    ASSERT_TRUE(m.dialog != 0) << "template " << m.row->id;
    DWORD style = static_cast<DWORD>(GetWindowLongA(m.dialog, GWL_STYLE));
    if (m.row->caption) {
      DWORD framed = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      EXPECT_EQ(framed, style & (framed | WS_CHILD)) << "template " << m.row->id;
      EXPECT_STREQ(m.row->caption, TextOf(m.dialog).c_str()) << "template " << m.row->id;
    } else {
      EXPECT_EQ(static_cast<DWORD>(WS_CHILD), style & (WS_CHILD | WS_VISIBLE | WS_CAPTION)) << "template " << m.row->id;
    }
  }
}

TEST_F(TemplatesTest, EveryControlTheCodeUsesIsThereOfItsKindAndNothingElse) {
  ASSERT_TRUE(Frame()->dialog != 0);
  ExpectControls(*Frame(), kFrameControls, kFrameControlCount);
  for (size_t i = 1; i < made_.size(); i++) {
    ASSERT_TRUE(made_[i].dialog != 0) << "template " << made_[i].row->id;
    ExpectControls(made_[i], kProgramControls, kProgramControlCount);
  }
}

TEST_F(TemplatesTest, PagesFitTheFrameAboveTheLineAndTheSidePictureBesideThem) {
  HWND frame = Frame()->dialog;
  ASSERT_TRUE(frame != 0);
  RECT client;
  GetClientRect(frame, &client);
  RECT line = RectIn(GetDlgItem(frame, IDC_FRAME_LINE), frame);
  int pages = 0;
  for (size_t i = 1; i < made_.size(); i++) {
    if (made_[i].row->caption) continue;
    pages++;
    RECT r;
    GetWindowRect(made_[i].dialog, &r);
    EXPECT_LE(kPageLeft + (r.right - r.left), client.right) << "template " << made_[i].row->id;
    EXPECT_LE(kPageTop + (r.bottom - r.top), line.top) << "template " << made_[i].row->id;
  }
  if (kProgramSidePicture) {
    // The wizard paints it with its own width: it must end before the page.
    // Stored packed (the class library unpacks it).
    HBITMAP picture = VekLoadPackedBitmap(GetModuleHandleA(0), MAKEINTRESOURCEA(kProgramSidePicture));
    ASSERT_TRUE(picture != 0);
    BITMAP bm;
    ASSERT_NE(0, GetObjectA(picture, sizeof(bm), &bm));
    EXPECT_LE(kPictureLeft + bm.bmWidth, kPageLeft);
    DeleteObject(picture);
  }
  if (!pages && !kProgramSidePicture) GTEST_SKIP() << "the program shows no pages and no side picture";
}
