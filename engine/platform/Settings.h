#pragma once
// The stored settings: one SQLite database, settings.db in the data folder,
//   CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
// in WAL mode. Integers and booleans are SQLite integers, texts SQLite text.
// Byte values (records of games) go to a second table of the same database,
//   CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL) WITHOUT ROWID;
// so that a group can hold both and still be one transaction.
// A read of an absent key, or of a value of another SQLite type, gives the
// default. Keys and values reach SQLite only as bound parameters.
//
// Writes come in groups, each one transaction: a group is on disk whole or
// not at all, and durable when it is reported stored (synchronous=FULL).
// Another client holding the write lock never blocks the main thread: the
// group waits in a queue, tried again once a frame, for at most lockWait().
// (Frames rather than a writer thread: the one connection stays on the main
// thread, and a group's values reach memory on the thread that reads them.)
//
// Only a store SQLite finds corrupt or not a database (or that fails its
// quick_check) is moved aside, with its -wal and -shm files, and a fresh one
// started. Any other failure to open (locked, disk full, I/O error, no
// permission) leaves the file alone: the store is read as far as it can be
// (read-only), and writes are kept in memory until a later write manages to
// open it for writing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

/// What the store can do after open().
enum class StoreAccess {
    Writable,    ///< read and written on disk
    ReadOnly,    ///< what is on disk is read; writes are kept in memory
    Unavailable, ///< nothing could be read; values live in memory only
};

/// What became of a group of writes.
enum class WriteResult {
    Stored,     ///< on disk, durable
    MemoryOnly, ///< the store cannot be written now: reads see the group, and it
                ///< goes to disk with the next group that reaches it
    Refused,    ///< written nowhere: the lock was not got in time, or the disk
                ///< refused the commit (full, I/O error)
};

class Settings {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Value = std::variant<std::int64_t, std::string, Bytes>;
    struct Entry {
        std::string key;
        Value value;
    };
    using Group = std::vector<Entry>;
    /// Runs once, on the main thread, when a group is settled.
    using Settled = std::function<void(WriteResult)>;

    /// The engine context's store (opened by the application at start-up).
    static Settings& shared();
    /// Opens (or, when corrupt, replaces) DIR/settings.db.
    [[nodiscard]] StoreAccess open(const std::string& dataDir);
    /// A store with no file: every group is kept in memory and read back
    /// from there, and none is ever written (playing a replay back).
    void openInMemory();
    /// Until endSandbox, the store is an empty one in memory: reads see
    /// only what was written since, and the real store is neither read nor
    /// written (a replay watched inside the running game). Groups still
    /// waiting for the lock are settled first.
    void beginSandbox();
    void endSandbox();
    /// Settles the queued groups first, waiting for the lock up to their
    /// deadlines (this is the end of the run, not a frame).
    void close();
    [[nodiscard]] StoreAccess access() const;
    [[nodiscard]] bool isOpen() const { return access() == StoreAccess::Writable; }
    [[nodiscard]] std::string path() const;

    [[nodiscard]] int getInteger(const std::string& key, int defaultValue) const;
    [[nodiscard]] bool getBool(const std::string& key, bool defaultValue) const;
    [[nodiscard]] std::string getString(const std::string& key, const std::string& defaultValue) const;
    /// A byte value of the records table; nullopt when there is none.
    [[nodiscard]] std::optional<Bytes> getBytes(const std::string& key) const;

    /// Queues `group` behind any group still waiting and writes what it can
    /// at once; `settled` (may be empty) hears the result, possibly before
    /// write() returns.
    void write(Group group, Settled settled);
    /// One key as a group of its own, settled at once: a held lock refuses it.
    [[nodiscard]] WriteResult setInteger(const std::string& key, int value);
    [[nodiscard]] WriteResult setBool(const std::string& key, bool value);
    [[nodiscard]] WriteResult setString(const std::string& key, const std::string& value);

    /// How long a group waits for another client's lock (5 s).
    void setLockWait(std::chrono::milliseconds wait);
    [[nodiscard]] std::chrono::milliseconds lockWait() const;
    /// Groups still waiting for the lock.
    [[nodiscard]] std::size_t queued() const;
    /// Tries the waiting groups now (the frame does this through the main
    /// queue; tests call it directly).
    void retryQueued();

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

[[nodiscard]] const char* toString(StoreAccess access);
[[nodiscard]] const char* toString(WriteResult result);

} // namespace eng
