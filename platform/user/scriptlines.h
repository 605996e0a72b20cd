/* The scripted user's language: the lines of a script and the words of a
 * line. The POSIX USER32 plays a script inside the program (KV_SCRIPT);
 * kvdrive plays the same scripts against a Windows program from outside.
 * Plain C++ over <windows.h>, so that both builds compile it. */
#ifndef KV_PLATFORM_USER_SCRIPTLINES_H
#define KV_PLATFORM_USER_SCRIPTLINES_H

#include <string>
#include <vector>

struct KvScriptLine {
  int number;  // in the file, counting every line
  std::string text;
};

/* A `watch` line: when the control ID of the window CAPTION shows TEXT,
 * the window is saved to FILE. */
struct KvScriptWatch {
  int line;
  std::string caption;
  int id;
  std::string text;
  std::string file;
};

/* The lines of PATH that say something, blank lines and '#' comments left
 * out. 1, or 0 when the file cannot be read. */
int KvScriptRead(const char* path, std::vector<KvScriptLine>* lines);

/* The words of a line: bare words, and quoted texts with C escapes;
 * QUOTED says which were quoted. 0 when a quoted text is not closed. */
int KvScriptSplit(const std::string& s, std::vector<std::string>* words, std::vector<int>* quoted);

/* TEXT as a script writes it: in quotes, with C escapes. */
std::string KvScriptQuote(const std::string& text);

/* The button that a word of `answer` names (IDYES, IDNO...), or 0. */
int KvScriptAnswerId(const std::string& word);

/* What a failed line wanted, said the same way by every player. */
extern const char KvScriptAnswerWords[];  // the words `answer` takes
extern const char KvScriptAnyLine[];      // every verb

#endif
