/*
 * Keeps the model's entities in an SQLite file, with one table per entity holding a "Z_PK" integer
 * key plus one column per attribute. `addSQLiteStore` opens or creates the file, confirms it is a
 * database, registers `regexp`, and runs `migrate` to add any missing tables or columns in one
 * transaction. `fetch` builds a SELECT whose WHERE clause is compiled from the request's condition
 * with every value bound as a parameter. `save` applies inserts, updates and deletes inside one
 * transaction that is rolled back as a whole on the first failure. Only model names, quoted, are
 * spliced into SQL text.
 */
#include "orvan-framework/Library/OVPersistentStoreCoordinator.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <cctype>
#include <limits>
#include <set>
#include <utility>

#include "platform/foundation/File.h"

namespace {

// Doubles any embedded quote, so a"b becomes "a""b", which SQLite reads back as the name a"b.
std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// ASCII-only lowering, used to compare column names without regard to case, as SQLite does for
// identifiers.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Booleans are stored as INTEGER 0 or 1. The empty return is reached only for a value outside the
// enum.
const char* columnType(OVAttributeType t) {
    switch (t) {
        case OVAttributeType::String: return "TEXT";
        case OVAttributeType::Integer:
        case OVAttributeType::Boolean: return "INTEGER";
        case OVAttributeType::Double: return "REAL";
    }
    return "";
}

OVError makeError(int code, std::string message, plat::Value userInfo = plat::Value::object()) {
    OVError e;
    e.domain = kOVStoreErrorDomain;
    e.code = code;
    e.message = std::move(message);
    e.userInfo = std::move(userInfo);
    return e;
}

// Finalizes the statement when it leaves scope, on every return path. A failed prepare leaves
// `stmt_` null, and finalizing null is a no-op in SQLite.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }

    bool prepare(sqlite3* db, const std::string& sql) {
        return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) ==
               SQLITE_OK;
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Arrays, objects and other kinds return false, which callers report as an execute error. An
// unsigned value above the int64 range is stored as a double and loses precision; 2^64-1 becomes
// about 1.8e19.
bool bindValue(sqlite3_stmt* s, int index, const plat::Value& v) {
    switch (v.type()) {
        case plat::Value::value_t::null: return sqlite3_bind_null(s, index) == SQLITE_OK;
        case plat::Value::value_t::boolean:
            return sqlite3_bind_int(s, index, v.get<bool>() ? 1 : 0) == SQLITE_OK;
        case plat::Value::value_t::number_integer:
            return sqlite3_bind_int64(s, index, v.get<std::int64_t>()) == SQLITE_OK;
        case plat::Value::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return sqlite3_bind_int64(s, index, static_cast<std::int64_t>(u)) == SQLITE_OK;
            return sqlite3_bind_double(s, index, static_cast<double>(u)) == SQLITE_OK;
        }
        case plat::Value::value_t::number_float:
            return sqlite3_bind_double(s, index, v.get<double>()) == SQLITE_OK;
        case plat::Value::value_t::string: {
            const auto& t = v.get_ref<const std::string&>();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the bound text need not outlive
            // this call.
            return sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
        }
        default: return false;
    }
}

// SQLite parameters are numbered from 1, so `values[0]` fills the first "?".
bool bindAll(sqlite3_stmt* s, const std::vector<plat::Value>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!bindValue(s, static_cast<int>(i + 1), values[i])) return false;
    return true;
}

// Decodes by the model's attribute type, not by the type SQLite stored. A boolean column holding 2
// reads as true, and NULL reads as null for every type.
plat::Value columnValue(sqlite3_stmt* s, int column, OVAttributeType type) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return nullptr;
    switch (type) {
        case OVAttributeType::Boolean: return sqlite3_column_int64(s, column) != 0;
        case OVAttributeType::Integer: return sqlite3_column_int64(s, column);
        case OVAttributeType::Double: return sqlite3_column_double(s, column);
        case OVAttributeType::String: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            // Uses the byte count rather than the terminator, so text with an embedded NUL is read
            // whole.
            return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
        }
    }
    return nullptr;
}

// The wildcard pattern of LIKE ("*" any run, "?" one character) as a GLOB pattern, where
// brackets would open a character class.
std::string globPattern(const std::string& like) {
    // Example: "a[b]*" becomes "a[[]b[]]*", so the brackets match literally while "*" and "?" keep
    // their wildcard meaning. GLOB matching is case-sensitive.
    std::string out;
    for (char c : like) {
        if (c == '[') out += "[[]";
        else if (c == ']') out += "[]]";
        else out += c;
    }
    return out;
}

// Lists and dictionaries are not scalar and cannot be bound.
bool isScalar(const plat::Value& v) {
    return v.is_null() || v.is_boolean() || v.is_number() || v.is_string();
}

// Turns a condition into an SQL expression over the entity's table; values go to binds.
bool compile(const OVPredicate& p, const OVEntityDescription& entity, std::string& sql,
             std::vector<plat::Value>& binds, std::string& why, int depth = 0) {
    using Kind = OVPredicate::Kind;
    using Op = OVPredicate::Operator;
    // Depth starts at 0 and each Not, And or Or adds one, so a condition nested more than
    // `kMaxLevels` deep is rejected before any SQL is built for it.
    if (depth > OVPredicate::kMaxLevels) {
        why = "condition nested deeper than " + std::to_string(OVPredicate::kMaxLevels) + " levels";
        return false;
    }
    switch (p.kind()) {
        case Kind::Constant: sql += p.constantValue() ? "1" : "0"; return true;
        case Kind::Not:
            // Every part is an operand already (a call, a parenthesis, a constant, a NOT), so
            // NOT needs no parenthesis of its own: one level less for the query's parser.
            sql += "NOT ";
            // Only the first subpredicate of a NOT is compiled.
            return compile(p.subpredicates().front(), entity, sql, binds, why, depth + 1);
        case Kind::And:
        case Kind::Or: {
            const auto& parts = p.subpredicates();
            // Empty parts give the identities: an empty AND is true (1) and an empty OR is false
            // (0).
            if (parts.empty()) {
                sql += p.kind() == Kind::And ? "1" : "0";
                return true;
            }
            sql += "(";
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (i) sql += p.kind() == Kind::And ? " AND " : " OR ";
                if (!compile(parts[i], entity, sql, binds, why, depth + 1)) return false;
            }
            sql += ")";
            return true;
        }
        case Kind::Comparison: break;
    }

    // Only model attributes can be compared. "Z_PK" is never an attribute, so conditions cannot
    // name the key.
    if (!entity.attribute(p.key())) {
        why = "keypath " + p.key() + " not found in entity " + entity.name();
        return false;
    }
    const std::string col = quoteIdentifier(p.key());
    const plat::Value& v = p.value();
    const bool textOperator = p.op() == Op::Contains || p.op() == Op::BeginsWith ||
                              p.op() == Op::EndsWith || p.op() == Op::Like || p.op() == Op::Matches;
    if (textOperator && !v.is_string()) {
        why = "the value compared with " + p.key() + " must be a text";
        return false;
    }
    // IN needs a list and every other operator a single value; the list's items are checked one by
    // one below.
    if (p.op() == Op::In ? !v.is_array() : !isScalar(v)) {
        why = "the value compared with " + p.key() + " has the wrong kind";
        return false;
    }

    // A comparison with a missing value is false, also under NOT.
    std::string expr;
    switch (p.op()) {
        case Op::EqualTo:
            // "= NULL" never matches in SQL, so a null value is compared with IS NULL instead.
            if (v.is_null()) {
                expr = col + " IS NULL";
            } else {
                expr = col + " = ?";
                binds.push_back(v);
            }
            break;
        case Op::NotEqualTo:
            // IS NOT treats NULL as an ordinary value, so a NULL column compared with 5 gives true
            // rather than NULL.
            expr = col + " IS NOT ?";
            binds.push_back(v);
            break;
        case Op::LessThan:
        case Op::LessThanOrEqualTo:
        case Op::GreaterThan:
        case Op::GreaterThanOrEqualTo: {
            const char* sym = p.op() == Op::LessThan            ? " < ?"
                              : p.op() == Op::LessThanOrEqualTo ? " <= ?"
                              : p.op() == Op::GreaterThan       ? " > ?"
                                                                : " >= ?";
            expr = col + sym;
            binds.push_back(v);
            break;
        }
        case Op::In: {
            // An empty list matches nothing, so the expression becomes the constant false instead
            // of an invalid "IN ()".
            if (v.empty()) {
                expr = "0";
                break;
            }
            expr = col + " IN (";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (!isScalar(v[i])) {
                    why = "the list compared with " + p.key() + " holds a list or dictionary";
                    return false;
                }
                expr += i ? ", ?" : "?";
                binds.push_back(v[i]);
            }
            expr += ")";
            break;
        }
        case Op::Contains:
            // `instr` gives the 1-based position of the first occurrence or 0, and matching is
            // case-sensitive. An empty value is found at position 1, so it matches every non-null
            // text.
            expr = "instr(" + col + ", ?) > 0";
            binds.push_back(v);
            break;
        case Op::BeginsWith:
            // Position 1 means the text starts with the value.
            expr = "instr(" + col + ", ?) = 1";
            binds.push_back(v);
            break;
        case Op::EndsWith:
            // Example: for "hello" and "lo", 5 - 2 + 1 = 4 and `substr("hello", 4)` is "lo", so
            // the row matches. The value is bound twice, once for each "?".
            expr = "substr(" + col + ", length(" + col + ") - length(?) + 1) = ?";
            binds.push_back(v);
            binds.push_back(v);
            break;
        case Op::Like:
            expr = col + " GLOB ?";
            binds.push_back(globPattern(v.get<std::string>()));
            break;
        case Op::Matches:
            // SQLite rewrites "X REGEXP Y" as `regexp(Y, X)`, so the pattern reaches
            // `regexpFunction` as its first argument.
            expr = col + " REGEXP ?";
            binds.push_back(v);
            break;
    }
    // The wrapper turns a NULL result into 0, so each comparison yields only 0 or 1. For example,
    // a NULL column compared with "> ?" gives 0.
    sql += "ifnull(" + expr + ", 0)";
    return true;
}

// The matcher's time limit, in its steps (each on the order of a millisecond).
constexpr int32_t kRegexTimeLimit = 100;

// regexp(pattern, text): the whole text matches the ICU regular expression.
void regexpFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A NULL pattern or text gives NULL, which the ifnull wrapper in `compile` turns into 0.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<icu::RegexPattern> compiled;
    // SQLite keeps slot 0 across rows while the pattern argument stays the same, so the pattern is
    // compiled once per statement rather than once per row.
    auto* pattern = static_cast<icu::RegexPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int n = sqlite3_value_bytes(argv[0]);
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        // The pattern is decoded from its UTF-8 bytes with their explicit length. Flags of 0 give
        // ICU's defaults, which include case-sensitive matching.
        compiled.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(p, n)),
                                                  0, parseError, status));
        if (U_FAILURE(status) || !compiled) {
            sqlite3_result_error(ctx, "invalid regular expression", -1);
            return;
        }
        pattern = compiled.get();
    }
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int n = sqlite3_value_bytes(argv[1]);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(t, n));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    // A pattern that backtracks without end fails instead of holding the store for seconds.
    if (U_SUCCESS(status) && matcher) matcher->setTimeLimit(kRegexTimeLimit, status);
    // `matches` requires the whole text to match, so "ab" does not match "abc". Status is checked
    // again because matching itself can fail or time out.
    const bool matches = U_SUCCESS(status) && matcher && matcher->matches(status) && U_SUCCESS(status);
    if (status == U_REGEX_TIME_OUT) {
        sqlite3_result_error(ctx, "regular expression took too long", -1);
        return;
    }
    if (U_FAILURE(status)) {
        sqlite3_result_error(ctx, "regular expression failed", -1);
        return;
    }
    // The result is set before the pattern is cached, and ownership of the compiled pattern passes
    // to SQLite together with its deleter.
    sqlite3_result_int(ctx, matches ? 1 : 0);
    // The compiled pattern is kept for the next row of the same statement.
    if (compiled)
        sqlite3_set_auxdata(ctx, 0, compiled.release(),
                            [](void* p) { delete static_cast<icu::RegexPattern*>(p); });
}

}  // namespace

// Holds the model, the open connection (null when there is no store) and the file path. `close`
// can be called repeatedly.
struct OVPersistentStoreCoordinator::Impl {
    std::shared_ptr<const OVManagedObjectModel> model;
    sqlite3* db = nullptr;
    std::string path;

    ~Impl() { close(); }

    void close() {
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // The error's info carries the extended SQLite code and the file path. The message appends
    // SQLite's own text while a connection exists, so it must be built before any later statement
    // replaces that text.
    OVError sqliteError(int code, const std::string& what) const {
        plat::Value info = plat::Value::object();
        if (db) info["NSSQLiteErrorDomain"] = sqlite3_extended_errcode(db);
        info["NSFilePath"] = path;
        return makeError(code, what + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string()),
                         std::move(info));
    }

    bool exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Adds what the model has and the file lacks.
    bool migrate() {
        // IMMEDIATE takes the write lock before the schema is read, so no other writer can change
        // the tables between the check and the CREATE or ALTER.
        if (!exec("BEGIN IMMEDIATE")) return false;
        for (const auto& entity : model->entities()) {
            Statement info;
            // `table_info` of a table that does not exist returns no rows, which the code below
            // treats as a table to create.
            if (!info.prepare(db, "PRAGMA table_info(" + quoteIdentifier(entity.name()) + ")")) {
                exec("ROLLBACK");
                return false;
            }
            std::set<std::string> columns;
            int rc;
            while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
                // Column 1 of each `table_info` row is the column's name.
                const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
                if (name) columns.insert(lower(name));
            }
            if (rc != SQLITE_DONE) {
                exec("ROLLBACK");
                return false;
            }
            std::string sql;
            // An INTEGER PRIMARY KEY is SQLite's rowid, so `sqlite3_last_insert_rowid` in `save`
            // returns the new "Z_PK".
            if (columns.empty()) {
                sql = "CREATE TABLE " + quoteIdentifier(entity.name()) + " (" +
                      quoteIdentifier(kOVPrimaryKeyColumn) + " INTEGER PRIMARY KEY";
                for (const auto& a : entity.attributes())
                    sql += ", " + quoteIdentifier(a.name) + " " + columnType(a.type);
                sql += ")";
                if (!exec(sql)) {
                    exec("ROLLBACK");
                    return false;
                }
                continue;
            }
            // Existing tables only gain columns: columns are never dropped or retyped, and names
            // are compared in lowercase to match SQLite.
            for (const auto& a : entity.attributes()) {
                if (columns.count(lower(a.name))) continue;
                if (!exec("ALTER TABLE " + quoteIdentifier(entity.name()) + " ADD COLUMN " +
                          quoteIdentifier(a.name) + " " + columnType(a.type))) {
                    exec("ROLLBACK");
                    return false;
                }
            }
        }
        if (!exec("COMMIT")) {
            exec("ROLLBACK");
            return false;
        }
        return true;
    }
};

// The model may be null; `addSQLiteStore` checks it and fails with `OVStoreErrorNoModel`.
OVPersistentStoreCoordinator::OVPersistentStoreCoordinator(std::shared_ptr<const OVManagedObjectModel> model)
    : impl_(std::make_unique<Impl>()) {
    impl_->model = std::move(model);
}

OVPersistentStoreCoordinator::~OVPersistentStoreCoordinator() = default;

const std::shared_ptr<const OVManagedObjectModel>& OVPersistentStoreCoordinator::managedObjectModel() const {
    return impl_->model;
}

bool OVPersistentStoreCoordinator::hasStore() const { return impl_->db != nullptr; }

const std::string& OVPersistentStoreCoordinator::storePath() const { return impl_->path; }

bool OVPersistentStoreCoordinator::addSQLiteStore(const std::string& path, OVError* error) {
    // Every failure closes the connection and stores the reason, so `hasStore` is false after any
    // failed call.
    auto fail = [&](OVError e) {
        impl_->close();
        if (error) *error = std::move(e);
        return false;
    };
    if (impl_->db)
        return fail(makeError(OVStoreErrorOpen, "the coordinator already has a store",
                              {{"NSFilePath", impl_->path}}));
    // The path is recorded before the model check so that the error below can carry it.
    impl_->path = path;
    if (!impl_->model)
        return fail(makeError(OVStoreErrorNoModel, "no data model to open the store with",
                              {{"NSFilePath", path}}));

    // The store is the owner's alone; SQLite gives its journal the same mode.
    if (!plat::file::exists(path)) {
        plat::file::makeDirectories(plat::file::parent(path));
        // O_EXCL leaves an existing file untouched. If this open fails, `sqlite3_open_v2` below
        // still creates the file, with SQLite's default mode.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    const int rc = sqlite3_open_v2(path.c_str(), &impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                   nullptr);
    if (rc != SQLITE_OK) return fail(impl_->sqliteError(OVStoreErrorOpen, "cannot open the store"));
    sqlite3_extended_result_codes(impl_->db, 1);
    // A locked database is retried for up to 2000 ms before a statement fails as busy.
    sqlite3_busy_timeout(impl_->db, 2000);
    // Reading the schema tells a store from any other file.
    if (!impl_->exec("SELECT count(*) FROM sqlite_master"))
        return fail(impl_->sqliteError(OVStoreErrorOpen, "the file is not a store"));
    // Two arguments and DETERMINISTIC, so SQLite may reuse results within a statement; the
    // function's cached pattern depends on that per-statement reuse.
    if (sqlite3_create_function_v2(impl_->db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   regexpFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(impl_->sqliteError(OVStoreErrorOpen, "cannot register the regular expressions"));
    // The schema is brought up to the model only after the file is known to be a database.
    if (!impl_->migrate())
        return fail(impl_->sqliteError(OVStoreErrorOpen, "cannot bring the store up to the model"));
    return true;
}

std::optional<std::vector<OVPersistentStoreCoordinator::Row>> OVPersistentStoreCoordinator::fetch(
    const OVFetchRequest& request, OVError* error) {
    auto fail = [&](OVError e) -> std::optional<std::vector<Row>> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    // Needs an open store; a request for an entity outside the model fails before any SQL is
    // built.
    if (!impl_->db) return fail(makeError(OVStoreErrorNoStore, "the coordinator has no store"));
    const OVEntityDescription* entity = impl_->model->entity(request.entityName);
    if (!entity)
        return fail(makeError(OVStoreErrorInvalidQuery,
                              "no entity named " + request.entityName + " in the model"));

    // The key comes first and the attributes follow in model order. The row loop below reads them
    // back from column 1 in that same order.
    std::string sql = "SELECT " + quoteIdentifier(kOVPrimaryKeyColumn);
    for (const auto& a : entity->attributes()) sql += ", " + quoteIdentifier(a.name);
    sql += " FROM " + quoteIdentifier(entity->name());
    std::vector<plat::Value> binds;
    if (request.predicate) {
        std::string where, why;
        if (!compile(*request.predicate, *entity, where, binds, why))
            return fail(makeError(OVStoreErrorInvalidQuery, why));
        sql += " WHERE " + where;
    }
    // The key always ends the ORDER BY, so rows with equal sort values keep a stable order. For
    // example, one ascending sort on "name" gives ORDER BY "name" ASC, "Z_PK".
    sql += " ORDER BY ";
    for (const auto& sort : request.sortDescriptors) {
        if (!entity->attribute(sort.key))
            return fail(makeError(OVStoreErrorInvalidQuery,
                                  "keypath " + sort.key + " not found in entity " + entity->name()));
        sql += quoteIdentifier(sort.key) + (sort.ascending ? " ASC, " : " DESC, ");
    }
    sql += quoteIdentifier(kOVPrimaryKeyColumn);
    // A limit of 0 means no limit. The limit is bound last, after the condition's values, which
    // matches the order of the "?" marks in the SQL, and it is clamped to the int64 range.
    if (request.fetchLimit) {
        sql += " LIMIT ?";
        binds.push_back(static_cast<std::int64_t>(
            std::min<std::size_t>(request.fetchLimit, std::numeric_limits<std::int64_t>::max())));
    }

    Statement st;
    if (!st.prepare(impl_->db, sql) || !bindAll(st.get(), binds))
        return fail(impl_->sqliteError(OVStoreErrorExecute, "cannot fetch " + entity->name()));
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        Row row;
        row.primaryKey = sqlite3_column_int64(st.get(), 0);
        row.values = plat::Value::object();
        int column = 1;
        for (const auto& a : entity->attributes())
            row.values[a.name] = columnValue(st.get(), column++, a.type);
        rows.push_back(std::move(row));
    }
    // A step error after some rows have been read discards those rows and reports the failure.
    if (rc != SQLITE_DONE)
        return fail(impl_->sqliteError(OVStoreErrorExecute, "cannot fetch " + entity->name()));
    return rows;
}

std::optional<std::vector<std::int64_t>> OVPersistentStoreCoordinator::save(
    const std::vector<Change>& changes, OVError* error) {
    auto fail = [&](OVError e) -> std::optional<std::vector<std::int64_t>> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    if (!impl_->db) return fail(makeError(OVStoreErrorNoStore, "the coordinator has no store"));
    // IMMEDIATE takes the write lock at once, so every change below commits or rolls back
    // together.
    if (!impl_->exec("BEGIN IMMEDIATE"))
        return fail(impl_->sqliteError(OVStoreErrorExecute, "cannot begin the save"));

    std::vector<std::int64_t> keys;
    for (const auto& change : changes) {
        const OVEntityDescription* entity = impl_->model->entity(change.entityName);
        std::string sql;
        std::vector<plat::Value> binds;
        std::string invalid;
        if (!entity) invalid = "no entity named " + change.entityName + " in the model";
        const std::string table = entity ? quoteIdentifier(entity->name()) : std::string();
        std::string columns, marks, sets;
        // Deletes ignore `values`. Values that are not an object add no columns, so an insert uses
        // DEFAULT VALUES and an update is skipped.
        if (entity && change.kind != Change::Delete && change.values.is_object()) {
            for (const auto& [key, value] : change.values.items()) {
                if (!entity->attribute(key)) {
                    invalid = "keypath " + key + " not found in entity " + entity->name();
                    break;
                }
                if (!isScalar(value)) {
                    invalid = "the value of " + key + " cannot be stored";
                    break;
                }
                columns += (columns.empty() ? "" : ", ") + quoteIdentifier(key);
                marks += marks.empty() ? "?" : ", ?";
                sets += (sets.empty() ? "" : ", ") + quoteIdentifier(key) + " = ?";
                binds.push_back(value);
            }
        }
        // One invalid change rolls back all earlier changes in this call, not only this one.
        if (!invalid.empty()) {
            impl_->exec("ROLLBACK");
            return fail(makeError(OVStoreErrorInvalidQuery, invalid));
        }
        switch (change.kind) {
            case Change::Insert:
                sql = columns.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                      : "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")";
                break;
            case Change::Update:
                // An update with nothing to set is skipped without touching the database. An
                // update or delete whose key matches no row still finishes with DONE and is not an
                // error.
                if (sets.empty()) continue;
                sql = "UPDATE " + table + " SET " + sets + " WHERE " +
                      quoteIdentifier(kOVPrimaryKeyColumn) + " = ?";
                binds.push_back(change.primaryKey);
                break;
            case Change::Delete:
                sql = "DELETE FROM " + table + " WHERE " + quoteIdentifier(kOVPrimaryKeyColumn) + " = ?";
                binds.push_back(change.primaryKey);
                break;
        }
        Statement st;
        if (!st.prepare(impl_->db, sql) || !bindAll(st.get(), binds) ||
            sqlite3_step(st.get()) != SQLITE_DONE) {
            // The error is built before the rollback so that it carries SQLite's message for the
            // failing statement.
            OVError e = impl_->sqliteError(OVStoreErrorExecute, "cannot save " + change.entityName);
            impl_->exec("ROLLBACK");
            return fail(std::move(e));
        }
        // Keys are collected for inserts only, in their order. Changes [Insert, Update, Insert]
        // give two keys.
        if (change.kind == Change::Insert) keys.push_back(sqlite3_last_insert_rowid(impl_->db));
    }
    // A failed commit is rolled back, so none of the changes remain.
    if (!impl_->exec("COMMIT")) {
        OVError e = impl_->sqliteError(OVStoreErrorExecute, "cannot commit the save");
        impl_->exec("ROLLBACK");
        return fail(std::move(e));
    }
    return keys;
}
