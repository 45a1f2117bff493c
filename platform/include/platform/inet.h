// inet.h - opening a document address in the user's default web browser.
#pragma once

// Hands `url` to the desktop's default browser and returns at once:
// 0 or more on success, negative when no browser could be asked.
int InetLaunchDefaultWebBrowser(const char *url);

// Hands the local file `path` (UTF-8) to the desktop's default viewer for
// its type (a PDF viewer, or the browser) and returns at once: 0 or more on
// success, negative when no viewer could be asked.
int InetOpenLocalDocument(const char *path);
