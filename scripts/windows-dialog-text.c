/* windows-dialog-text.c - what an installer's page shows, read as Windows
 * reads it (scripts/windows-check.sh builds it with MinGW-w64 and runs it
 * under Wine beside the installer).
 *
 * Usage: windows-dialog-text.exe TITLE [NEXTS]
 * Waits up to 30 s for a visible window whose title holds TITLE, presses
 * its Next button (control ID 1) NEXTS times (default 1), and prints the
 * text of the rich edit control that the page then shows (an installer's
 * licence page), in UTF-8. Exit status 0, or 2 when there is no such
 * window, 3 when its page has no rich edit control. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static HWND window;
static HWND richEdit;

static BOOL CALLBACK FindWindowByTitle(HWND w, LPARAM title) {
    wchar_t text[512];
    if (IsWindowVisible(w) && GetWindowTextW(w, text, 512) > 0 && wcsstr(text, (const wchar_t *)title)) {
        window = w;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK FindRichEdit(HWND w, LPARAM unused) {
    wchar_t name[64];
    (void)unused;
    if (IsWindowVisible(w) && GetClassNameW(w, name, 64) > 0 && _wcsnicmp(name, L"RichEdit", 8) == 0) {
        richEdit = w;
        return FALSE;
    }
    return TRUE;
}

int wmain(int argc, wchar_t **argv) {
    if (argc < 2)
        return 2;
    const int nexts = argc > 2 ? _wtoi(argv[2]) : 1;
    for (int i = 0; i < 60 && window == NULL; ++i) {
        EnumWindows(FindWindowByTitle, (LPARAM)argv[1]);
        if (window == NULL)
            Sleep(500);
    }
    if (window == NULL) {
        fputs("no window\n", stderr);
        return 2;
    }
    for (int i = 0; i < nexts; ++i) {
        Sleep(500);
        SendMessageW(GetDlgItem(window, 1), BM_CLICK, 0, 0);
    }
    for (int i = 0; i < 40 && richEdit == NULL; ++i) {
        EnumChildWindows(window, FindRichEdit, 0);
        if (richEdit == NULL)
            Sleep(250);
    }
    if (richEdit == NULL) {
        fputs("no rich edit control on the page\n", stderr);
        return 3;
    }
    /* Another process's control: its text comes by message, not GetWindowText. */
    DWORD_PTR length = 0;
    SendMessageTimeoutW(richEdit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
    wchar_t *text = calloc(length + 1, sizeof *text);
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(richEdit, WM_GETTEXT, length + 1, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &copied);
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char *utf8 = malloc(size);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, NULL, NULL);
    fputs(utf8, stdout);
    return 0;
}
