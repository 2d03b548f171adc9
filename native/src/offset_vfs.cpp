#include "offset_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace kavra::backup {

namespace {

constexpr const char* kName = "kavra-offset";

sqlite3_vfs* g_base = nullptr;  // the default layer, set once at registration
sqlite3_vfs g_vfs{};

// A main database file seen `offset` bytes into the file the default layer opened.
struct ShiftedFile {
  sqlite3_file file;    // what SQLite sees; its methods are the ones below
  sqlite3_file* real;   // the default layer's file, stored right after this struct
  sqlite3_int64 offset;
};

ShiftedFile* shifted(sqlite3_file* f) { return reinterpret_cast<ShiftedFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return shifted(f)->real; }

int shifted_close(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }

int shifted_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 at) {
  return real(f)->pMethods->xRead(real(f), buf, amount, at + shifted(f)->offset);
}

int shifted_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 at) {
  return real(f)->pMethods->xWrite(real(f), buf, amount, at + shifted(f)->offset);
}

int shifted_truncate(sqlite3_file* f, sqlite3_int64 size) {
  return real(f)->pMethods->xTruncate(real(f), size + shifted(f)->offset);
}

int shifted_sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }

int shifted_file_size(sqlite3_file* f, sqlite3_int64* size) {
  const int rc = real(f)->pMethods->xFileSize(real(f), size);
  if (rc == SQLITE_OK) *size = std::max<sqlite3_int64>(0, *size - shifted(f)->offset);
  return rc;
}

int shifted_lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int shifted_unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int shifted_reserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }

int shifted_control(sqlite3_file* f, int op, void* arg) {
  if (op == SQLITE_FCNTL_SIZE_HINT) {
    sqlite3_int64 hint = *static_cast<sqlite3_int64*>(arg) + shifted(f)->offset;
    return real(f)->pMethods->xFileControl(real(f), op, &hint);
  }
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int shifted_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }

// Pages no longer line up with the disk's sectors, so no write is promised to
// be atomic or to leave its neighbours alone.
int shifted_characteristics(sqlite3_file*) { return 0; }

// Version 1: no shared memory (the copy is never in WAL mode) and no memory
// mapping, whose offsets would not be shifted.
const sqlite3_io_methods kMethods = {
    1,
    shifted_close,
    shifted_read,
    shifted_write,
    shifted_truncate,
    shifted_sync,
    shifted_file_size,
    shifted_lock,
    shifted_unlock,
    shifted_reserved,
    shifted_control,
    shifted_sector_size,
    shifted_characteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int shifted_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) return g_base->xOpen(g_base, name, file, flags, out_flags);
  ShiftedFile* me = shifted(file);
  me->file.pMethods = nullptr;
  me->real = reinterpret_cast<sqlite3_file*>(me + 1);
  me->offset = sqlite3_uri_int64(name, "offset", 0);
  if (me->offset < 0) return SQLITE_CANTOPEN;
  const int rc = g_base->xOpen(g_base, name, me->real, flags, out_flags);
  if (rc == SQLITE_OK) me->file.pMethods = &kMethods;
  return rc;
}

}  // namespace

const char* offset_vfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_base = sqlite3_vfs_find(nullptr);
    g_vfs = *g_base;
    g_vfs.pNext = nullptr;
    g_vfs.zName = kName;
    // The struct is a multiple of 8 bytes, so the default layer's file after it stays aligned.
    static_assert(sizeof(ShiftedFile) % 8 == 0);
    g_vfs.szOsFile = static_cast<int>(sizeof(ShiftedFile)) + g_base->szOsFile;
    g_vfs.xOpen = shifted_open;
    sqlite3_vfs_register(&g_vfs, 0);
  });
  return kName;
}

std::string offset_uri(const std::filesystem::path& path, std::uint64_t offset) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : path.native()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  uri.append("?offset=").append(std::to_string(offset));
  return uri;
}

}  // namespace kavra::backup
