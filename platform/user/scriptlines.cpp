/* The scripted user's language: reading a script, splitting its lines into
 * words, and quoting texts back the way a script writes them. */
#include "scriptlines.h"

#include <windows.h>

#include <ctype.h>
#include <stdio.h>

// The words a failed `answer` line reports as what it expected; they are the same words
// KvScriptAnswerId accepts.
const char KvScriptAnswerWords[] = "YES, NO, OK, CANCEL, ABORT, RETRY or IGNORE";
const char KvScriptAnyLine[] =
    "a script line (wait, click, check, uncheck, type, settext, key, expect, answer, snapshot, watch)";

// Returns 0 only when the file cannot be opened; a file with no useful lines still returns 1 with
// nothing added. Trailing CR and LF are both stripped, so files with either line ending read the
// same. The indent is removed from the kept text, but trailing blanks stay.
int KvScriptRead(const char* path, std::vector<KvScriptLine>* lines) {
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char buf[4096];
  int number = 0;
  while (fgets(buf, sizeof(buf), f)) {
    number++;
    std::string s = buf;
    while (!s.empty() && (s[s.size() - 1] == '\n' || s[s.size() - 1] == '\r')) s.erase(s.size() - 1);
    size_t a = s.find_first_not_of(" \t");
    // A line that is empty after its indent, or whose first non-blank character is '#', is skipped
    // after `number` has counted it, so later lines keep their file numbers.
    if (a == std::string::npos || s[a] == '#') continue;
    KvScriptLine l = {number, s.substr(a)};
    lines->push_back(l);
  }
  fclose(f);
  return 1;
}

// A quote opens a quoted text only where a word starts: `ab"c` is one bare word. On an unclosed
// quote, or a backslash at the very end, it returns 0, and the words already split stay in WORDS
// and QUOTED.
int KvScriptSplit(const std::string& s, std::vector<std::string>* words, std::vector<int>* quoted) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') { i++; continue; }
    if (s[i] == '"') {
      std::string t;
      i++;
      for (;;) {
        if (i >= s.size()) return 0;
        char c = s[i++];
        if (c == '"') break;
        if (c != '\\') { t += c; continue; }
        if (i >= s.size()) return 0;
        char e = s[i++];
        switch (e) {
          case 'n': t += '\n'; break;
          case 't': t += '\t'; break;
          case 'r': t += '\r'; break;
          case 'a': t += '\a'; break;
          case 'b': t += '\b'; break;
          case 'f': t += '\f'; break;
          case 'v': t += '\v'; break;
          // Octal takes at most three digits in all: \101 gives 65, the letter A. \8 and \9 fall
          // to the default case and stand for the digit itself.
          case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            int v = e - '0';
            for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; k++) v = v * 8 + (s[i++] - '0');
            t += static_cast<char>(v);
            break;
          }
          // \x reads one or two hex digits, so \x414 gives A followed by the character 4. An \x
          // with no digit after it fails the whole line.
          case 'x': {
            int v = 0, k = 0;
            while (i < s.size() && isxdigit(static_cast<unsigned char>(s[i])) && k < 2) {
              v = v * 16 + (isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0' : (tolower(s[i]) - 'a' + 10));
              i++;
              k++;
            }
            if (!k) return 0;
            t += static_cast<char>(v);
            break;
          }
          default: t += e; break;
        }
      }
      words->push_back(t);
      quoted->push_back(1);
      continue;
    }
    // A bare word runs to the next blank or tab; quotes inside it are kept as they are.
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') j++;
    words->push_back(s.substr(i, j - i));
    quoted->push_back(0);
    i = j;
  }
  return 1;
}

// KvScriptSplit reads the result back to the same bytes. Other control bytes always get two hex
// digits: byte 1 followed by the character 2 becomes \x012, which splits back into the same two
// characters because \x reads at most two digits. Bytes from 128 upward pass through unchanged.
std::string KvScriptQuote(const std::string& text) {
  std::string q = "\"";
  for (size_t i = 0; i < text.size(); i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') { q += '\\'; q += static_cast<char>(c); }
    else if (c == '\n') q += "\\n";
    else if (c == '\r') q += "\\r";
    else if (c == '\t') q += "\\t";
    else if (c < 32) { char b[8]; snprintf(b, sizeof(b), "\\x%02x", c); q += b; }
    else q += static_cast<char>(c);
  }
  return q + "\"";
}

// The match is exact and case-sensitive, so "yes" returns 0. None of the button IDs is 0, so 0 can
// only mean no match.
int KvScriptAnswerId(const std::string& word) {
  static const struct { const char* name; int id; } answers[] = {
    {"YES", IDYES}, {"NO", IDNO}, {"OK", IDOK}, {"CANCEL", IDCANCEL},
    {"ABORT", IDABORT}, {"RETRY", IDRETRY}, {"IGNORE", IDIGNORE}};
  for (size_t i = 0; i < sizeof(answers) / sizeof(answers[0]); i++)
    if (word == answers[i].name) return answers[i].id;
  return 0;
}
