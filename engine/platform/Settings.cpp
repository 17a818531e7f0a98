#include "engine/platform/Settings.h"

#include "engine/core/Current.h"
#include "engine/core/Log.h"
#include "engine/core/Files.h"
#include "engine/platform/SettingsRecovery.h"

#include <sqlite3.h>

#include <cassert>
#include <climits>
#include <cstdint>
#include <map>
#include <variant>

namespace eng {
namespace {

constexpr const char* kTag = "settings";
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

bool isCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

/// Runs a statement that returns at most one text row (pragmas); the text of
/// that row, or empty. `rc` gets the last result code.
std::string singleText(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return {};
    std::string text;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (const unsigned char* t = sqlite3_column_text(stmt, 0)) {
            text.assign(reinterpret_cast<const char*>(t),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        }
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return text;
}

} // namespace

struct Settings::Impl {
    using Value = std::variant<std::int64_t, std::string>;

    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::string path;
    int depth = 0;        // open Transaction scopes
    bool doomed = false;  // an inner scope ended without commit
    bool txActive = false;
    // Used while no database could be made, so the game still runs.
    std::map<std::string, Value> memory;
    std::map<std::string, Value> snapshot;

    ~Impl() { closeDb(); }

    void closeDb() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        select = upsert = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    /// Opens `file` and proves it readable; on failure `why` says what broke
    /// and the connection is left open for the caller to close (see below).
    bool openAt(const std::string& file, std::string& why) {
        closeDb();
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            // Another process (a person with the sqlite3 client) may hold a
            // lock briefly; wait for it rather than failing the write.
            sqlite3_busy_timeout(db, 2000);
            const std::string mode = singleText(db, "PRAGMA journal_mode=WAL", rc);
            if (rc == SQLITE_OK && mode != "wal") {
                log::error(kTag, "WAL is not available for " + file + " (journal mode " + mode + ")");
            }
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            const std::string check = singleText(db, "PRAGMA quick_check", rc);
            if (rc == SQLITE_OK && check != "ok") {
                why = "integrity check: " + check;
                return false;
            }
        }
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
        if (rc != SQLITE_OK) {
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            return false;
        }
        return true;
    }

    bool openWithRecovery(const std::string& file) {
        std::string why;
        if (openAt(file, why)) return true;
        return replaceUnreadable(file, why);
    }

    /// Moves the unreadable store aside and starts a fresh one. The files
    /// are renamed while SQLite still holds them: closing the last
    /// connection deletes a -wal and -shm it finds, and the -wal is exactly
    /// what someone looking into the failure wants.
    bool replaceUnreadable(const std::string& file, const std::string& why) {
        const std::string moved = settings_recovery::moveAside(file);
        closeDb();
        if (moved.empty()) {
            log::error(kTag, "cannot open " + file + " (" + why + "); keeping settings in memory only");
            return false;
        }
        log::error(kTag, "cannot read " + file + " (" + why + "); moved it to " + moved +
                             " and started a fresh store");
        std::string freshWhy;
        if (openAt(file, freshWhy)) return true;
        closeDb();
        log::error(kTag, "cannot create " + file + " (" + freshWhy + "); keeping settings in memory only");
        return false;
    }

    /// A store that turned unreadable while open is replaced like one that
    /// could not be opened, unless a transaction would be torn by it.
    void recoverIfCorrupt(int rc) {
        if (!isCorruption(rc) || depth > 0 || path.empty() || !db) return;
        replaceUnreadable(path, sqlite3_errstr(rc));
    }

    enum class Read { Absent, Int, Text, Other, Failed };

    Read read(const std::string& key, std::int64_t& i, std::string& s) {
        if (!db) {
            auto it = memory.find(key);
            if (it == memory.end()) return Read::Absent;
            if (const auto* v = std::get_if<std::int64_t>(&it->second)) { i = *v; return Read::Int; }
            s = std::get<std::string>(it->second);
            return Read::Text;
        }
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(select);
        Read result = Read::Absent;
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(select, 0)) {
            case SQLITE_INTEGER:
                i = sqlite3_column_int64(select, 0);
                result = Read::Int;
                break;
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(select, 0);
                s.assign(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
                result = Read::Text;
                break;
            }
            default:
                result = Read::Other;
            }
        } else if (rc != SQLITE_DONE) {
            log::error(kTag, "cannot read \"" + key + "\": " + sqlite3_errmsg(db));
            result = Read::Failed;
        }
        sqlite3_reset(select);
        sqlite3_clear_bindings(select);
        if (result == Read::Failed) recoverIfCorrupt(rc);
        return result;
    }

    bool write(const std::string& key, const Value& value) {
        if (!db) {
            memory[key] = value;
            return true;
        }
        int rc = step(key, value);
        if (rc != SQLITE_DONE && isCorruption(rc) && depth == 0) {
            recoverIfCorrupt(rc);
            if (db) rc = step(key, value);
        }
        if (rc != SQLITE_DONE) {
            log::error(kTag, "cannot store \"" + key + "\": " + (db ? sqlite3_errmsg(db) : "no store"));
            return false;
        }
        return true;
    }

    int step(const std::string& key, const Value& value) {
        sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (const auto* v = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(upsert, 2, *v);
        } else {
            const auto& text = std::get<std::string>(value);
            sqlite3_bind_text(upsert, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
        return rc;
    }

    bool exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        log::error(kTag, std::string(sql) + " failed: " + sqlite3_errmsg(db));
        return false;
    }

    void begin() {
        doomed = false;
        if (!db) {
            snapshot = memory;
            txActive = true;
            return;
        }
        txActive = exec("BEGIN IMMEDIATE");
    }

    bool commit() {
        if (!txActive) return false;
        txActive = false;
        if (!db) return true;
        if (exec("COMMIT")) return true;
        exec("ROLLBACK");
        return false;
    }

    void rollback() {
        if (!txActive) return;
        txActive = false;
        if (!db) {
            memory = std::move(snapshot);
            return;
        }
        exec("ROLLBACK");
    }
};

Settings& Settings::shared() { return Current<Settings>::require("the settings store"); }

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
Settings::~Settings() = default;

bool Settings::open(const std::string& dataDir) {
    close();
    if (!files::makeDirs(dataDir)) {
        log::error(kTag, "cannot create the data folder " + dataDir + "; keeping settings in memory only");
        return false;
    }
    impl_->path = dataDir + "/settings.db";
    impl_->memory.clear();
    return impl_->openWithRecovery(impl_->path);
}

void Settings::close() {
    assert(impl_->depth == 0 && "closing the store inside a transaction");
    impl_->closeDb();
    impl_->path.clear();
    impl_->memory.clear();
}

bool Settings::isOpen() const { return impl_->db != nullptr; }

std::string Settings::path() const { return impl_->path; }

int Settings::getInteger(const std::string& key, int defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Int) return defaultValue;
    // A value the game could not have written does not fit an int: treat it
    // like a value of another type.
    if (i < INT_MIN || i > INT_MAX) return defaultValue;
    return static_cast<int>(i);
}

bool Settings::getBool(const std::string& key, bool defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Int) return defaultValue;
    return i != 0;
}

std::string Settings::getString(const std::string& key, const std::string& defaultValue) const {
    std::int64_t i = 0;
    std::string s;
    if (impl_->read(key, i, s) != Impl::Read::Text) return defaultValue;
    return s;
}

bool Settings::setInteger(const std::string& key, int value) {
    return impl_->write(key, Impl::Value{std::int64_t{value}});
}

bool Settings::setBool(const std::string& key, bool value) {
    return impl_->write(key, Impl::Value{std::int64_t{value ? 1 : 0}});
}

bool Settings::setString(const std::string& key, const std::string& value) {
    return impl_->write(key, Impl::Value{value});
}

Settings::Transaction::Transaction(Settings& settings)
    : settings_(settings), outer_(settings.impl_->depth == 0) {
    if (outer_) settings_.impl_->begin();
    ++settings_.impl_->depth;
}

Settings::Transaction::~Transaction() {
    if (done_) return;
    Impl& impl = *settings_.impl_;
    --impl.depth;
    // An inner scope that gives up spoils the whole group: the outer commit
    // then rolls back instead.
    if (outer_) impl.rollback();
    else impl.doomed = true;
}

bool Settings::Transaction::commit() {
    assert(!done_ && "transaction committed twice");
    done_ = true;
    Impl& impl = *settings_.impl_;
    --impl.depth;
    if (!outer_) return !impl.doomed;
    if (impl.doomed) {
        impl.rollback();
        return false;
    }
    return impl.commit();
}

} // namespace eng
