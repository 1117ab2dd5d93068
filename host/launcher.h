// The launcher's part of the host: options, the database connection, the host tables and the
// global settings, before the module's frame opens. app/main.cpp is a thin shell around these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pub_u_global;

namespace rt {
class AppContext;
class Transaction;
class Window;
}  // namespace rt

namespace host {

// Up to this size the damage check takes well under a second (bench_sql_check measures it), so
// it runs before the file is used; pictures make files of gigabytes, which are checked later.
inline constexpr std::uint64_t kCheckAtStartDefault = 256ull << 20;

struct LaunchOptions {
    std::string data_dir;  // the data folder; created when missing
    std::string db;        // "sqlite:PATH" or "odbc:CONNECTION-STRING"
    std::string ini;       // the host INI file
    std::string oper;      // operator code; empty: the default administrator
    // An embedded database file up to this size is checked for damage before it is opened; a
    // larger one in the background once the frame is open (check_database_in_background).
    std::uint64_t check_at_start_bytes = kCheckAtStartDefault;
    std::string pdf_printer{};  // a PDF file that reports print to when no printer is installed
    // Line print jobs: "rendered" (empty too: painted on the default printer), "raw" (plain GBK
    // text to the default CUPS queue, for dot-matrix printers) or "raw:QUEUE".
    std::string line_print{};
    // --set-password: the operator whose password is asked for on the terminal and stored; the
    // program then ends without opening a window.
    std::string set_password{};
};

// What printing needs from the host: the operator's stored paper for reports that ask for it and
// the PDF file of `pdf_printer` as the default printer, and the back end of line print jobs; and the
// print server's default queue, asked for in the background (never waited for). Done by launch().
void install_printing(const LaunchOptions& options);

// Exit codes of the program when it cannot start.
enum ExitCode : int {
    kExitUsage = 2,       // the options are wrong
    kExitDatabase = 3,    // the database cannot be opened or is not a database
    kExitHostTables = 4,  // the host tables cannot be created on the embedded database
    kExitOperator = 5,    // the operator is unknown or the sign-in was cancelled
    kExitFrame = 6,       // the main window could not be opened
    kExitPassword = 7,    // --set-password stored nothing: the two entries differ, or none was given
};

struct LaunchError {
    int exit_code = 0;
    std::string message;  // for a person; never holds a password
};

// The command line (program name first, without Qt's own options: host/window_system.h) read into
// `options`: --data-dir, --db, --ini, --oper, --pdf-printer, --line-print, --set-password each with a
// value. An unknown option, an option without its value, an empty --data-dir, --db, --ini or
// --pdf-printer, or a stray argument is a usage error (kExitUsage). `help` is set for -h / --help, and
// `help_text` then holds the text to show. Needs no application object: it runs before the display
// is reached.
std::optional<LaunchError> parse_arguments(const std::vector<std::string>& args, LaunchOptions& options,
                                           bool& help, std::string& help_text);

// Fills the defaults of options not given: the data folder `default_data_dir`, the database
// "sqlite:<data folder>/quovane.db", the INI file "<data folder>/quovane.ini". A --db that is
// neither "sqlite:" nor "odbc:" followed by something is a usage error.
std::optional<LaunchError> complete_options(LaunchOptions& options, const std::string& default_data_dir);

// The connection text with the values of password keys (PWD, PASSWORD, any case) replaced by
// "***": the only form in which a connection may appear in a message or a log.
std::string redact_connection(std::string_view connection);

// `text` with every password value of `connection` replaced by "***": for messages that come
// back from a driver, which may repeat what it was given.
std::string scrub_secrets(std::string text, std::string_view connection);

// The environment variable that may hold the server password, so that it need not stand on the
// command line where other users of the machine can read it.
inline constexpr const char* kPasswordVariable = "QUOVANE_DB_PASSWORD";

// An ODBC connection with PWD={password} added (braces doubled inside, as connection strings
// escape them) when it names no password of its own; any other connection as it stands.
std::string with_password(std::string_view connection, std::string_view password);

// Creates the data folder, connects `sqlca`, proves that the database answers, and on the
// embedded database creates the host tables that are missing (committed). Against an ODBC
// server it creates nothing. An embedded file that this user may not write (the file, an
// unchangeable one, a journal file another user's program left beside it) is refused first
// (kExitDatabase), before anything is read from it or made beside it. A file no larger than
// options.check_at_start_bytes is then checked for damage: a damaged one is refused (kExitDatabase)
// and left as it was, with its journal files. A file that cannot be checked or opened for another
// reason (this user may not write its folder, another program holds it past the wait, the system
// refuses) is refused too, told as what it is, never as damage.
std::optional<LaunchError> open_database(const LaunchOptions& options, rt::Transaction& sqlca);

// For an embedded file larger than options.check_at_start_bytes: runs the damage check on a
// thread of its own and, when it finds damage, marks `sqlca` damaged on the event loop's thread
// (no further write goes into the file; sqlca's damage handler tells the user). A check that could
// not run marks nothing and says nothing: the next start checks again. `checked`, when given, runs
// on the event loop's thread once the check has ended, whatever it found. False when no check was
// needed. `sqlca` must outlive the event loop.
bool check_database_in_background(const LaunchOptions& options, rt::Transaction& sqlca,
                                  std::function<void()> checked = {});

// The application's title and name where the INI file gives none: the title of message boxes and
// of the frame, so the program speaks one language whichever part raises a box.
inline constexpr const char* kDefaultAppTitle = "食品安全台账";

// The global settings of a start: the INI file, the application folder and its help file, the
// display masks and switches from the INI file's section "app_env" (keys apptitle, appname,
// customername, customerlogo, helpfile, datemask, numbermask, moneymask, gridline, fullscreen),
// and the default administrator as operator.
void fill_globals(const LaunchOptions& options, const std::string& app_dir, pub_u_global& gvar);

// The store's name as the host's customer table holds it: the name of its only row; empty when the
// table holds no row, several rows, or cannot be read. Reports print it as the company's name.
std::string customer_name(rt::Transaction& sqlca);

// Reads one line for a password after showing `prompt` on `prompt_to`: from a terminal with its echo
// switched off meanwhile, from anything else (a pipe) as it comes. The line ends are dropped;
// nullopt at the end of the input.
std::optional<std::string> read_secret(std::FILE* in, std::FILE* prompt_to, const std::string& prompt);

// Asks for one password with the prompt given; nullopt when nothing more can be read.
using SecretReader = std::function<std::optional<std::string>(const std::string& prompt)>;

// What --set-password does: opens the database (open_database), asks twice for the new password of
// the operator options.set_password through `read`, and stores it hashed (host/operator_sign_in.h).
// An unknown operator is kExitOperator; two entries that differ, an empty one, or a row that cannot
// be written are kExitPassword, and the stored password stays as it was. The password appears in
// no message.
std::optional<LaunchError> set_operator_password(const LaunchOptions& options, rt::Transaction& sqlca,
                                                 const SecretReader& read);

class Context;

// The whole start after the options: the database (open_database), the host context made current
// and its globals (fill_globals), the operator of --oper, then the module's frame `w_main_quov` when
// that class is registered, else a plain frame in its place. Without a customer name in the INI
// file, the customer table's (customer_name) is taken. An operator whose row holds a password
// signs in through sys_w_login first; a cancelled sign-in ends the start. On success `host` holds
// the context and `frame` the opened frame; once the frame is closed the event loop ends with 0.
// What follows, up to the process's end, is host/program_end.h's.
std::optional<LaunchError> launch(const LaunchOptions& options, const std::string& app_dir,
                                  rt::Transaction& sqlca, rt::AppContext& app, std::unique_ptr<Context>& host,
                                  rt::Window*& frame);

}  // namespace host
