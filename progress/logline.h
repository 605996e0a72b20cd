// The lines of an installation log, as both programs read them: the setup
// when it carries an earlier log into a new one, the uninstaller when it
// undoes them. A line is told by its keyword, without regard to ASCII case.
#ifndef KV_PROGRESS_LOGLINE_H
#define KV_PROGRESS_LOGLINE_H

enum KvLogLineKind {
    KvLineIgnored,
    KvLineCopyFile,
    KvLineCreateFolder,
    KvLineCreateObject,
    KvLineCreateKey,
    KvLineRename
};

// The kind of line; *argument gets the text after the keyword and its
// blank (the whole line for an ignored one).
int ClassifyLogLine(const char* line, const char** argument);

inline int ClassifyLogLine(char* line, char** argument)
{
    return ClassifyLogLine((const char*)line, (const char**)argument);
}

#endif
