// FilesWindows.cpp - the file layer's system calls on Windows (FilesOs.h):
// wide-character paths (any letter, not only those of the ANSI code page),
// links and read-only files told by their attributes, locks by LockFileEx.
#include "FilesOs.h"

#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <aclapi.h>

namespace filesos {

namespace {

HANDLE HandleOf(LockHandle lock) {
    return reinterpret_cast<HANDLE>(lock);
}

// This process's user, as its token names it; empty when it cannot be read.
std::string UserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "";
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    const bool ok = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!ok)
        return "";
    const PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
    return std::string(static_cast<const char *>(sid), GetLengthSid(sid));
}

} // namespace

const char separator = '\\';

int SystemErrnoFault(int) {
    return FILE_FAILURE_OTHER;
}

// A listing's error is the system's own code here, not an errno.
int ListingFault(const std::error_code &) {
    return FILE_FAILURE_OTHER;
}

// A path as UTF-8 text; text that is not UTF-8 (a settings file saved in the
// ANSI code page) is taken in that code page. Empty when it converts to
// nothing.
fs::path PathOf(const char *path) {
    for (UINT codePage : {UINT(CP_UTF8), UINT(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, path, -1, nullptr, 0);
        if (length <= 0)
            continue;
        std::wstring wide(static_cast<size_t>(length), L'\0');
        if (MultiByteToWideChar(codePage, flags, path, -1, wide.data(), length) == length) {
            wide.resize(static_cast<size_t>(length - 1));
            return fs::path(wide);
        }
    }
    return fs::path();
}

// The read-only attribute: such a file is never written. Checked here
// because a write access can still succeed where the system does not
// enforce it (Wine run by root).
bool MarkedReadOnly(const fs::path &path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::FILE *OpenStream(const fs::path &path, const char *mode) {
    std::wstring wideMode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wideMode.c_str());
}

// Exclusive: fails when the file exists (msvcrt's fopen ignores "x").
// An access list in `acl` that grants this user alone everything.
PACL OwnerOnlyAcl(std::string &acl) {
    std::string sid = UserSid();
    if (sid.empty())
        return nullptr;
    const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + static_cast<DWORD>(sid.size());
    acl.assign(size, '\0');
    PACL dacl = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(dacl, size, ACL_REVISION) ||
        !AddAccessAllowedAce(dacl, ACL_REVISION, FILE_ALL_ACCESS, sid.data()))
        return nullptr;
    return dacl;
}

std::FILE *CreateExclusive(const fs::path &path, bool ownerOnly) {
    int fd = -1;
    if (!ownerOnly) {
        fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    } else {
        // The access list is the file's from its creation on: never a moment open to others.
        std::string acl;
        SECURITY_DESCRIPTOR descriptor;
        PACL dacl = OwnerOnlyAcl(acl);
        if (dacl == nullptr || !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            return nullptr;
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return nullptr;
        fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            _wunlink(path.c_str());
        }
    }
    if (fd < 0)
        return nullptr;
    std::FILE *stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        _wunlink(path.c_str());
    }
    return stream;
}

bool SyncToDisk(std::FILE *stream) {
    return _commit(_fileno(stream)) == 0;
}
void SyncDirectory(const fs::path &) {}
void CopyOwner(const fs::path &, std::FILE *) {}

// What stands at `path` itself, a link not followed: FILE_FAILURE_NONE for
// a regular file with one name (or nothing there), else why it is refused.
int EntryFault(const fs::path &path, bool rewritten) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return FILE_FAILURE_NONE; // nothing there: the open itself decides
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FILE_FAILURE_LINK;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FILE_FAILURE_NOT_A_FILE;
    if (!rewritten)
        return FILE_FAILURE_NONE;
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FILE_FAILURE_NONE;
    BY_HANDLE_FILE_INFORMATION info;
    const bool shared = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    CloseHandle(h);
    return shared ? FILE_FAILURE_HARD_LINKS : FILE_FAILURE_NONE;
}

// Reading: an existing file, not through a link.
std::FILE *OpenForReading(const fs::path &path, int &fault) {
    fault = EntryFault(path, false);
    if (fault != FILE_FAILURE_NONE)
        return nullptr;
    std::FILE *stream = _wfopen(path.c_str(), L"rb");
    if (stream == nullptr)
        fault = ErrnoFault(errno, false);
    return stream;
}

// Appending: an open descriptor, for reading and for writes at the file's
// end. `created` tells whether this open made the file.
int OpenForAppend(const fs::path &path, bool &created, int &fault) {
    created = true;
    fault = FILE_FAILURE_NONE;
    int fd = _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_BINARY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fault = EntryFault(path, true);
        if (fault == FILE_FAILURE_NONE && MarkedReadOnly(path))
            fault = FILE_FAILURE_NO_PERMISSION;
        if (fault != FILE_FAILURE_NONE)
            return -1;
        fd = _wopen(path.c_str(), _O_RDWR | _O_APPEND | _O_BINARY);
    }
    if (fd < 0)
        fault = ErrnoFault(errno);
    return fd;
}
// Regular and of one name (Wine and Windows tell the links by handle).
int DescriptorFault(int fd, long long &size) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG)
        return FILE_FAILURE_NOT_A_FILE;
    size = st.st_size;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1)
        return FILE_FAILURE_HARD_LINKS;
    return FILE_FAILURE_NONE;
}
long long ReadAt(int fd, char *bytes, long long count, long long offset) {
    if (_lseeki64(fd, offset, SEEK_SET) != offset)
        return -1;
    return _read(fd, bytes, static_cast<unsigned int>(count));
}
long long WriteOnce(int fd, const char *bytes, long long count) {
    return _write(fd, bytes, static_cast<unsigned int>(count));
}
bool TruncateTo(int fd, long long size) {
    return _chsize_s(fd, size) == 0;
}
bool SyncDescriptor(int fd) {
    return _commit(fd) == 0;
}
void CloseDescriptor(int fd) {
    _close(fd);
}
void RemoveFile(const fs::path &path) {
    _wunlink(path.c_str());
}

int OwnerOnly(const fs::path &path) {
    const std::string sid = UserSid();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = path.native();
    if (sid.empty() || GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                             nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return -1;
    // No access list at all lets everyone in; else every entry that grants must be this user's.
    int only = dacl != nullptr ? 1 : 0;
    for (DWORD i = 0; only == 1 && i < dacl->AceCount; ++i) {
        void *entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            only = -1;
            break;
        }
        const ACE_HEADER *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // The system itself and the administrators may read any file anyway.
        const PSID granted = &static_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart;
        if (!EqualSid(granted, const_cast<char *>(sid.data())) &&
            !IsWellKnownSid(granted, WinLocalSystemSid) &&
            !IsWellKnownSid(granted, WinBuiltinAdministratorsSid))
            only = 0;
    }
    LocalFree(descriptor);
    return only;
}
// Gives `temp` the name `target` unless that name exists: 1, 0 taken, -1 failed.
// The C library's rename never replaces an existing file here.
int MoveIntoFreeName(const fs::path &temp, const fs::path &target) {
    if (_wrename(temp.c_str(), target.c_str()) == 0)
        return 1;
    std::error_code ec;
    return fs::exists(fs::symlink_status(target, ec)) ? 0 : -1;
}
// Locks: the lock file's handle, locked whole with LockFileEx.
LockHandle OpenLockFile(const fs::path &path, int &fault) {
    fault = EntryFault(path, false);
    if (fault != FILE_FAILURE_NONE)
        return noLock;
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        fault = error == ERROR_ACCESS_DENIED    ? FILE_FAILURE_NO_PERMISSION
                : error == ERROR_PATH_NOT_FOUND ? FILE_FAILURE_NO_FOLDER
                                                : FILE_FAILURE_OTHER;
        return noLock;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(h);
        fault = FILE_FAILURE_NOT_A_FILE;
        return noLock;
    }
    return reinterpret_cast<LockHandle>(h);
}
bool TryLock(LockHandle lock) {
    OVERLAPPED whole = {};
    return LockFileEx(HandleOf(lock), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole) != 0;
}
bool StillAtName(LockHandle, const fs::path &) {
    return true; // an open file's name cannot be removed or replaced here while it is open
}
void CloseLock(LockHandle lock) {
    CloseHandle(HandleOf(lock)); // releases its lock
}

} // namespace filesos
