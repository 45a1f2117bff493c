// inet.h - opening a document address in the user's default web browser.
#pragma once

// Hands `url` to the desktop's default browser and returns at once:
// 0 or more on success, negative when no browser could be asked.
int InetLaunchDefaultWebBrowser(const char *url);

// Called from the event loop when the opener that InetOpenLocalDocument
// started for `path` (UTF-8, as given) reports afterwards that it failed:
// it could not be run, or it ended with an exit status other than 0 within
// its first 30 seconds (on Linux, xdg-open when no viewer for the file's
// type exists or the viewer fails to start; a viewer that ends badly later
// was in use). Called at most once per InetOpenLocalDocument.
using InetOpenFailedCallback = void (*)(const char *path);

// Hands the local file `path` (UTF-8) to the desktop's default viewer for
// its type (a PDF viewer, or the browser) and returns at once: 0 or more on
// success, negative when no viewer could be asked (no opener at all).
// `onFailure` (may be nullptr) hears of a failure that comes to light only
// after the return. The viewer outlives the program.
int InetOpenLocalDocument(const char *path, InetOpenFailedCallback onFailure = nullptr);
