#pragma once
// The stored settings: one SQLite database, settings.db in the data folder,
//   CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;
// in WAL mode. Integers and booleans are SQLite integers, texts SQLite text.
// A read of an absent key, or of a value of another SQLite type, gives the
// default. Every write is durable when it returns (synchronous=FULL); a
// Transaction makes a group of writes all-or-nothing. Keys and values reach
// SQLite only as bound parameters. A store that cannot be opened or read is
// moved aside (with its -wal and -shm files, a timestamp in the name) and a
// fresh one is started, with one line on stderr.

#include <memory>
#include <string>

namespace eng {

class Settings {
public:
    /// The engine context's store (opened by the application at start-up).
    static Settings& shared();
    /// Opens (or recovers) DIR/settings.db. False only when even a fresh
    /// store cannot be made; the store then keeps values in memory.
    bool open(const std::string& dataDir);
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] std::string path() const;

    [[nodiscard]] int getInteger(const std::string& key, int defaultValue) const;
    [[nodiscard]] bool getBool(const std::string& key, bool defaultValue) const;
    [[nodiscard]] std::string getString(const std::string& key, const std::string& defaultValue) const;
    /// False (and a log line) when the write failed.
    bool setInteger(const std::string& key, int value);
    bool setBool(const std::string& key, bool value);
    bool setString(const std::string& key, const std::string& value);

    /// Groups writes: commits when `commit()` is called, rolls back when
    /// destroyed without it. Nested scopes join the outer one.
    class Transaction {
    public:
        explicit Transaction(Settings& settings);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool commit();

    private:
        Settings& settings_;
        bool outer_;
        bool done_ = false;
    };

    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
