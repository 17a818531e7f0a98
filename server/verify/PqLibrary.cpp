// libpq, loaded by its soname the first time a PostgreSQL store or ledger
// calls it, instead of linked: linked, it and the Kerberos, LDAP and TLS
// libraries behind it are 3.6 MB of every server's resident memory, most of
// it their constructors' work, whichever store the server uses. These are
// the functions the server calls, each forwarding to libpq's own. When the
// library cannot be loaded, the reason goes to stderr and every connection
// fails as one that could not be made.

#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdio>
#include <mutex>

namespace {

struct Pq {
    decltype(&PQconnectdb) connectdb = nullptr;
    decltype(&PQfinish) finish = nullptr;
    decltype(&PQreset) reset = nullptr;
    decltype(&PQstatus) status = nullptr;
    decltype(&PQerrorMessage) errorMessage = nullptr;
    decltype(&PQexec) exec = nullptr;
    decltype(&PQexecParams) execParams = nullptr;
    decltype(&PQprepare) prepare = nullptr;
    decltype(&PQexecPrepared) execPrepared = nullptr;
    decltype(&PQresultStatus) resultStatus = nullptr;
    decltype(&PQntuples) ntuples = nullptr;
    decltype(&PQgetvalue) getvalue = nullptr;
    decltype(&PQgetisnull) getisnull = nullptr;
    decltype(&PQclear) clear = nullptr;
    // The store's statements sent from the event loop, without blocking.
    decltype(&PQsetnonblocking) setnonblocking = nullptr;
    decltype(&PQsendQueryPrepared) sendQueryPrepared = nullptr;
    decltype(&PQflush) flush = nullptr;
    decltype(&PQconsumeInput) consumeInput = nullptr;
    decltype(&PQisBusy) isBusy = nullptr;
    decltype(&PQgetResult) getResult = nullptr;
    decltype(&PQsocket) socket = nullptr;
    bool loaded = false;
};

template <typename F> bool find(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    return out != nullptr;
}

const Pq& pq() {
    static Pq lib;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never closed: results and connections may outlive any caller.
        void* handle = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            std::fprintf(stderr, "mirrapel-hscore: libpq could not be loaded: %s\n",
                         why != nullptr ? why : "unknown");
            return;
        }
        lib.loaded = find(handle, "PQconnectdb", lib.connectdb) && find(handle, "PQfinish", lib.finish) &&
                     find(handle, "PQreset", lib.reset) && find(handle, "PQstatus", lib.status) &&
                     find(handle, "PQerrorMessage", lib.errorMessage) && find(handle, "PQexec", lib.exec) &&
                     find(handle, "PQexecParams", lib.execParams) && find(handle, "PQprepare", lib.prepare) &&
                     find(handle, "PQexecPrepared", lib.execPrepared) &&
                     find(handle, "PQresultStatus", lib.resultStatus) && find(handle, "PQntuples", lib.ntuples) &&
                     find(handle, "PQgetvalue", lib.getvalue) && find(handle, "PQgetisnull", lib.getisnull) &&
                     find(handle, "PQclear", lib.clear) && find(handle, "PQsetnonblocking", lib.setnonblocking) &&
                     find(handle, "PQsendQueryPrepared", lib.sendQueryPrepared) &&
                     find(handle, "PQflush", lib.flush) && find(handle, "PQconsumeInput", lib.consumeInput) &&
                     find(handle, "PQisBusy", lib.isBusy) && find(handle, "PQgetResult", lib.getResult) &&
                     find(handle, "PQsocket", lib.socket);
        if (!lib.loaded) std::fprintf(stderr, "mirrapel-hscore: libpq lacks a function the server calls\n");
    });
    return lib;
}

} // namespace

// Without the library no connection or result ever exists, so every other
// function sees only null pointers and answers as libpq does for them.
extern "C" {

PGconn* PQconnectdb(const char* conninfo) { return pq().loaded ? pq().connectdb(conninfo) : nullptr; }

void PQfinish(PGconn* conn) {
    if (conn != nullptr) pq().finish(conn);
}

void PQreset(PGconn* conn) {
    if (conn != nullptr) pq().reset(conn);
}

ConnStatusType PQstatus(const PGconn* conn) { return conn != nullptr ? pq().status(conn) : CONNECTION_BAD; }

char* PQerrorMessage(const PGconn* conn) {
    static char none[] = "connection pointer is NULL\n";
    return conn != nullptr ? pq().errorMessage(conn) : none;
}

PGresult* PQexec(PGconn* conn, const char* query) { return conn != nullptr ? pq().exec(conn, query) : nullptr; }

PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
    return conn != nullptr ? pq().execParams(conn, command, nParams, paramTypes, paramValues, paramLengths,
                                             paramFormats, resultFormat)
                           : nullptr;
}

PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
    return conn != nullptr ? pq().prepare(conn, stmtName, query, nParams, paramTypes) : nullptr;
}

PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat) {
    return conn != nullptr
               ? pq().execPrepared(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat)
               : nullptr;
}

ExecStatusType PQresultStatus(const PGresult* res) {
    return res != nullptr ? pq().resultStatus(res) : PGRES_FATAL_ERROR;
}

int PQntuples(const PGresult* res) { return res != nullptr ? pq().ntuples(res) : 0; }

char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
    static char empty[] = "";
    return res != nullptr ? pq().getvalue(res, tup_num, field_num) : empty;
}

int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
    return res != nullptr ? pq().getisnull(res, tup_num, field_num) : 1;
}

void PQclear(PGresult* res) {
    if (res != nullptr) pq().clear(res);
}

int PQsetnonblocking(PGconn* conn, int arg) { return conn != nullptr ? pq().setnonblocking(conn, arg) : -1; }

int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat) {
    return conn != nullptr ? pq().sendQueryPrepared(conn, stmtName, nParams, paramValues, paramLengths,
                                                    paramFormats, resultFormat)
                           : 0;
}

int PQflush(PGconn* conn) { return conn != nullptr ? pq().flush(conn) : -1; }

int PQconsumeInput(PGconn* conn) { return conn != nullptr ? pq().consumeInput(conn) : 0; }

int PQisBusy(PGconn* conn) { return conn != nullptr ? pq().isBusy(conn) : 0; }

PGresult* PQgetResult(PGconn* conn) { return conn != nullptr ? pq().getResult(conn) : nullptr; }

int PQsocket(const PGconn* conn) { return conn != nullptr ? pq().socket(conn) : -1; }

} // extern "C"
