#include "songs/sqlite.hpp"

#include <utility>

namespace orvela::songs {

std::string db_error_text(const DbError& error) {
  switch (error.code) {
    case SQLITE_FULL: return "el disco está lleno";
    case SQLITE_READONLY: return "no se puede escribir en la carpeta de la biblioteca";
    case SQLITE_CANTOPEN: return "no se pudo abrir el archivo de la biblioteca";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "el archivo de la biblioteca está dañado";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "otro programa está usando la biblioteca";
    case SQLITE_IOERR: return "error al leer o escribir el disco (" + error.text + ")";
    case SQLITE_PERM: return "no hay permiso para usar el archivo de la biblioteca";
    default: return error.text;
  }
}

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, std::string_view text) {
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bind_null(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::expected<bool, DbError> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* db = sqlite3_db_handle(stmt_);
  return std::unexpected(DbError{rc & 0xFF, sqlite3_errmsg(db)});
}

std::string Statement::text(int column) const {
  const auto* data = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Database::~Database() { sqlite3_close_v2(db_); }

std::expected<Database, DbError> Database::open(const fs::path& path, Mode mode) {
  int flags = SQLITE_OPEN_NOMUTEX;
  if (mode == Mode::read_only) flags |= SQLITE_OPEN_READONLY;
  if (mode != Mode::read_only) flags |= SQLITE_OPEN_READWRITE;
  if (mode == Mode::create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) {
    return std::unexpected(DbError{rc & 0xFF, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)});
  }
  sqlite3_extended_result_codes(raw, 0);
  // Another process holding the file briefly (a backup being read) is waited for.
  sqlite3_busy_timeout(raw, 2000);
  return db;
}

DbError Database::last_error(int code) const { return DbError{code & 0xFF, sqlite3_errmsg(db_)}; }

std::expected<void, DbError> Database::exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return {};
}

std::expected<Statement, DbError> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(last_error(rc));
  return Statement(stmt);
}

std::expected<std::string, DbError> Database::scalar_text(const char* sql) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row ? stmt->text(0) : std::string();
}

std::expected<std::int64_t, DbError> Database::scalar_integer(const char* sql) {
  auto stmt = prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  return *row ? stmt->integer(0) : 0;
}

std::expected<std::string, DbError> Database::integrity_check() { return scalar_text("PRAGMA integrity_check(1)"); }

std::expected<void, DbError> Database::backup_to(const fs::path& target) {
  auto copy = open(target, Mode::create);
  if (!copy) return std::unexpected(copy.error());
  sqlite3_backup* backup = sqlite3_backup_init(copy->get(), "main", db_, "main");
  if (backup == nullptr) return std::unexpected(copy->last_error(sqlite3_errcode(copy->get())));
  const int stepped = sqlite3_backup_step(backup, -1);
  const int finished = sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) return std::unexpected(DbError{stepped & 0xFF, sqlite3_errstr(stepped)});
  if (finished != SQLITE_OK) return std::unexpected(copy->last_error(finished));
  // The copy is one self-contained file: no journal beside it.
  if (auto mode = copy->exec("PRAGMA journal_mode=DELETE"); !mode) return std::unexpected(mode.error());
  return {};
}

std::expected<Transaction, DbError> Transaction::begin(Database& db) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun) return std::unexpected(begun.error());
  return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() {
  if (db_ != nullptr) (void)db_->exec("ROLLBACK");
}

std::expected<void, DbError> Transaction::commit() {
  auto done = db_->exec("COMMIT");
  if (!done) return done;
  db_ = nullptr;
  return {};
}

}  // namespace orvela::songs
