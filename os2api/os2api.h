// A stand-in for the few OS/2 system calls the OS/2 services of the library
// use (Control Program semaphores, directory search, file moves and
// attributes, the clock, and the Presentation Manager profile), written for
// POSIX so that the OS/2 program builds and runs here. Types, constants and
// return codes are those an OS/2 program sees; see os2api/README.md for how
// the emulated system keeps its semaphores and profiles.
#pragma once

#include <cstdint>
#include <cstdio>

using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using UCHAR = uint8_t;
using CHAR = char;
using BOOL32 = ULONG;
using APIRET = ULONG;
using PCSZ = const char*;
using PSZ = char*;
using PVOID = void*;
using PULONG = ULONG*;

using LHANDLE = ULONG;
using HMTX = LHANDLE;
using HEV = LHANDLE;
using HDIR = LHANDLE;
using HINI = LHANDLE;
using PHMTX = HMTX*;
using PHEV = HEV*;
using PHDIR = HDIR*;

// Return codes.
constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_NOT_SAME_DEVICE = 17;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_WRITE_FAULT = 29;
constexpr APIRET ERROR_LOCK_VIOLATION = 33;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_SEM_OWNER_DIED = 105;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_DISK_FULL = 112;
constexpr APIRET ERROR_INVALID_NAME = 123;
constexpr APIRET ERROR_INVALID_LEVEL = 124;
constexpr APIRET ERROR_SEM_NOT_FOUND = 187;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;
constexpr APIRET ERROR_DUPLICATE_NAME = 285;
constexpr APIRET ERROR_NOT_OWNER = 288;
constexpr APIRET ERROR_ALREADY_POSTED = 299;
constexpr APIRET ERROR_ALREADY_RESET = 300;
constexpr APIRET ERROR_SEM_BUSY = 301;
constexpr APIRET ERROR_TIMEOUT = 640;

// Semaphores. Named semaphores live under "\SEM32\".
constexpr ULONG DC_SEM_SHARED = 0x01;
constexpr ULONG SEM_IMMEDIATE_RETURN = 0;
constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFFu;

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
APIRET DosCloseMutexSem(HMTX hmtx);

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);
APIRET DosCloseEventSem(HEV hev);

// File attributes, dates and times. FDATE and FTIME hold the packed DOS words
// (date: day | month << 5 | (year - 1980) << 9; time: seconds / 2 |
// minutes << 5 | hours << 11).
constexpr ULONG FILE_NORMAL = 0x00;
constexpr ULONG FILE_READONLY = 0x01;
constexpr ULONG FILE_HIDDEN = 0x02;
constexpr ULONG FILE_SYSTEM = 0x04;
constexpr ULONG FILE_DIRECTORY = 0x10;
constexpr ULONG FILE_ARCHIVED = 0x20;

constexpr ULONG CCHMAXPATH = 260;
constexpr ULONG CCHMAXPATHCOMP = 256;

using FDATE = USHORT;
using FTIME = USHORT;

struct FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
};

struct FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
};

// Directory search. flAttribute names the attributes an entry may have
// besides read-only and archived: FILE_HIDDEN, FILE_SYSTEM, FILE_DIRECTORY.
constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;
constexpr ULONG FIL_STANDARD = 1;
constexpr ULONG FIL_QUERYFULLNAME = 5;

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);

// Files. DosMove refuses an existing target; DosDelete refuses a read-only
// file. FIL_QUERYFULLNAME gives the absolute name with "\" separators.
APIRET DosMove(PCSZ pszOld, PCSZ pszNew);
APIRET DosDelete(PCSZ pszFile);
APIRET DosReplaceModule(PCSZ pszOldModule, PCSZ pszNewModule, PCSZ pszBackupModule);
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);

// Files by handle: DosOpen, the byte-range locks of DosSetFileLocks and
// DosClose. A lock belongs to the handle it was set through: another handle,
// also of the same process, cannot lock the range until it is unlocked, the
// handle closed or its process ended. DosSetFileLocks waits up to ulTimeout
// milliseconds (SEM_INDEFINITE_WAIT: without limit) and answers
// ERROR_LOCK_VIOLATION when the range is still locked then.
using HFILE = LHANDLE;
using PHFILE = HFILE*;
struct EAOP2;  // extended attributes: never given here
using PEAOP2 = EAOP2*;

constexpr ULONG OPEN_ACTION_FAIL_IF_NEW = 0x0000;
constexpr ULONG OPEN_ACTION_CREATE_IF_NEW = 0x0010;
constexpr ULONG OPEN_ACTION_FAIL_IF_EXISTS = 0x0000;
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_ACCESS_READONLY = 0x0000;
constexpr ULONG OPEN_ACCESS_WRITEONLY = 0x0001;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;
constexpr ULONG OPEN_SHARE_DENYREADWRITE = 0x0010;
constexpr ULONG OPEN_SHARE_DENYWRITE = 0x0020;
constexpr ULONG OPEN_SHARE_DENYREAD = 0x0030;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
constexpr ULONG OPEN_FLAGS_NOINHERIT = 0x0080;
// What DosOpen did, in *pulAction.
constexpr ULONG FILE_EXISTED = 1;
constexpr ULONG FILE_CREATED = 2;

struct FILELOCK {
  LONG lOffset;
  LONG lRange;
};
using PFILELOCK = FILELOCK*;

APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2);
// fl: 1 shares the lock with other readers, 0 locks the range exclusively.
APIRET DosSetFileLocks(HFILE hFile, PFILELOCK pflUnlock, PFILELOCK pflLock, ULONG ulTimeout,
                       ULONG fl);
APIRET DosClose(HFILE hFile);

// What an open handle stands for: the low byte of *pType is HANDTYPE_FILE,
// HANDTYPE_DEVICE or HANDTYPE_PIPE; *pAttr holds a device's attribute word
// (0 here). The handles are those of the runtime's files (fileno).
constexpr ULONG HANDTYPE_FILE = 0x0000;
constexpr ULONG HANDTYPE_DEVICE = 0x0001;
constexpr ULONG HANDTYPE_PIPE = 0x0002;
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);
// Writes the buffers of an open file to the disk; the handle 0xFFFF stands
// for every file the process has open. ERROR_INVALID_HANDLE for a handle that
// is not open, ERROR_WRITE_FAULT when the disk failed, ERROR_DISK_FULL.
APIRET DosResetBuffer(HFILE hFile);

// The clock.
struct DATETIME {
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR hundredths;
  UCHAR day;
  UCHAR month;
  USHORT year;
  SHORT timezone;  // minutes west of UTC
  UCHAR weekday;   // 0 Sunday
};
APIRET DosGetDateTime(DATETIME* pdt);

// Profiles: the user profile, the system profile, or both (user first).
constexpr HINI HINI_PROFILE = 0;
constexpr HINI HINI_USERPROFILE = 0xFFFFFFFFu;
constexpr HINI HINI_SYSTEMPROFILE = 0xFFFFFFFEu;

LONG PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault);
// Copies the text (or the default) into pBuffer, cut to fit and always
// terminated; returns the bytes copied including the terminator.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);

// The emulated system's C runtime: stdio on names in its own convention.
// Share flags are accepted; the emulated file system does not enforce them.
constexpr int SH_DENYRW = 0x10;
constexpr int SH_DENYWR = 0x20;
constexpr int SH_DENYRD = 0x30;
constexpr int SH_DENYNO = 0x40;
FILE* os2_fsopen(const char* name, const char* mode, int shflag);
// sopen and fdopen: a file opened by handle with the open flags below (a
// new file only with OS2_O_EXCL), a stream on that handle, and its close. -1 or null
// with errno set when they fail.
constexpr int OS2_O_WRONLY = 0x0001;
constexpr int OS2_O_CREAT = 0x0100;
constexpr int OS2_O_EXCL = 0x0400;
constexpr int OS2_O_BINARY = 0x8000;
int os2_sopen(const char* name, int oflag, int shflag, int pmode);
FILE* os2_fdopen(int handle, const char* mode);
int os2_close(int handle);
// The handle of a stream, as the runtime's fileno gives it: the system's own
// file handle (HFILE) of the open file.
int os2_fileno(FILE* stream);
// chsize: the file of an open handle cut or extended to `size` bytes; 0 on
// success, -1 with errno set otherwise.
int os2_chsize(int handle, long size);
// Child programs, as the runtime starts them: pipe, dup, dup2 and read on
// handles; spawnvp finds the program in the search path and starts it with
// the argument vector (OS2_P_NOWAIT: at once, its process id returned), the
// child getting its parent's handles; cwait waits for it and gives its exit
// code; kill stops a child at once, as DosKillProcess does. -1 with errno
// set when they fail (ENOENT: no such program).
constexpr int OS2_P_NOWAIT = 1;
int os2_pipe(int handles[2]);
int os2_dup(int handle);
int os2_dup2(int handle, int target);
int os2_read(int handle, void* buffer, unsigned size);
int os2_spawnvp(int mode, const char* name, const char* const argv[]);
int os2_cwait(int* exitCode, int child);
int os2_kill(int child);
