#pragma once
// The few SQLite calls the song library makes, behind owners that release once: a connection, a
// prepared statement, a transaction that rolls back unless committed. Failures carry SQLite's
// result code, so callers can tell a full disk or a damaged file from the rest.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace orvela::songs {

namespace fs = std::filesystem;

struct DbError {
  int code = SQLITE_ERROR;  // primary result code
  std::string text;         // SQLite's own message
};

// A result code as the user reads it ("el disco está lleno").
std::string db_error_text(const DbError& error);

class Statement {
 public:
  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1; texts are copied.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, std::int64_t value);
  Statement& bind_null(int index);
  Statement& bind(int index, const std::optional<std::string>& text);

  // Ready to run again with new parameters.
  void reset();
  // true for a row, false when done.
  std::expected<bool, DbError> step();
  std::string text(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::int64_t integer(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Opens `path` read-write (created when `create`), or read-only.
  enum class Mode { read_write, create, read_only };
  static std::expected<Database, DbError> open(const fs::path& path, Mode mode);

  std::expected<void, DbError> exec(const char* sql);
  std::expected<Statement, DbError> prepare(std::string_view sql);
  // The first column of the first row of a query that gives one.
  std::expected<std::string, DbError> scalar_text(const char* sql);
  std::expected<std::int64_t, DbError> scalar_integer(const char* sql);

  // "ok", or the first problem PRAGMA integrity_check names.
  std::expected<std::string, DbError> integrity_check();

  // A consistent copy of the whole database into a new file, while it stays open (SQLite's
  // online backup).
  std::expected<void, DbError> backup_to(const fs::path& target);

  sqlite3* get() const { return db_; }
  DbError last_error(int code) const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE at construction, ROLLBACK at destruction unless commit() succeeded.
class Transaction {
 public:
  static std::expected<Transaction, DbError> begin(Database& db);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  std::expected<void, DbError> commit();

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;
};

}  // namespace orvela::songs
