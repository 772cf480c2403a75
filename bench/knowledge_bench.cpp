// The knowledge index under load: open_workspace with its full rebuild on a
// deterministic synthetic corpus (1,000, 10,000 and 50,000 documents), the
// parser on prose and on adversarial lines, and the graph, backlinks and
// resolve commands on the opened workspace. Every figure is printed beside
// a floor measured in the same run, as a ratio.
//
//   knowledge_bench            1,000 and 10,000 documents (about two minutes)
//   knowledge_bench --large    and 50,000 documents too (about six minutes more)
//
// Floors:
//   open_workspace  reading every document's bytes once, plus inserting the
//                   same heading and reference rows in one transaction with
//                   one prepared statement per table, reused for every row;
//   parser          counting the text's line feeds (one pass at memchr speed);
//   commands        the query the command is built on, alone.

#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/backlinks.h"
#include "knowledge/document_text.h"
#include "knowledge/index_rebuild.h"
#include "knowledge/knowledge_graph.h"
#include "knowledge/parser/markdown_parser.h"
#include "knowledge/resolver/link_resolver.h"
#include "knowledge/wiki_link_resolution.h"
#include "persistence/database.h"
#include "persistence/database_setup.h"
#include "persistence/knowledge_queries.h"
#include "persistence/workspace_sync.h"
#include "workspace/folder_scan.h"
#include "workspace/workspace_commands.h"
#include "workspace/workspace_state.h"
#include "process_memory.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Wall time from `start` to now, on the steady clock, which never jumps back or forward with the
// system time during a run of several minutes.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One timed run with no warm-up and no repetition. Callers use it where a second run would measure
// different work, such as the first open of a workspace.
double time_once(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return seconds_since(start);
}

// The median of `runs` timings, in seconds.
double time_median(int runs, const std::function<void()>& work) {
  // With runs = 3, timings 0.9, 0.4 and 1.2 sort to 0.4, 0.9, 1.2 and index 1 gives 0.9. With an
  // even count the upper of the two middle values is returned. runs must be at least 1.
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(time_once(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// --- memory ------------------------------------------------------------------

// The resident memory at the start of a phase and its peak during it.
struct Peak {
  // Read once, when the Peak is built, so a Peak is made right after reset_peak and before the
  // phase's work. text() then reads the high-water mark reached since that reset.
  std::uint64_t start_kib = status_kib("VmRSS");
  std::string text() const {
    // Both values are KiB divided by 1024 in integer arithmetic, so 1,500 KiB prints as 1 MiB.
    return std::to_string(status_kib("VmHWM") / 1024) + " MiB (from " + std::to_string(start_kib / 1024) + ")";
  }
};

// --- the corpus ----------------------------------------------------------------

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable string
    // passed through data(). If mkdtemp fails, path_ stays empty.
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    // The error_code overload of remove_all reports a failure instead of throwing, so the
    // destructor never throws. The whole tree goes, whether it holds corpus files or database
    // files.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A small deterministic generator (64-bit LCG); the corpus is the same on
// every run and every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Returns the state shifted right by 33, so next() stays below 2^31 and drops the low bits,
    // which cycle quickly in a power-of-two linear congruential generator.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  // n must be nonzero; the result lies in [0, n).
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Documents 0 to 9 are hubs, and every note links to several of them, so hubs collect many
// backlinks.
constexpr std::size_t kHubs = 10;
// Consecutive indices share a folder d<i/100> in groups of this size, so 10,000 documents spread
// over d0 to d99.
constexpr std::size_t kFolderSize = 100;

bool is_hub(std::size_t i) { return i < kHubs; }
// Indices 250, 750, 1250 and so on become common.md. With 10,000 documents that makes 20 files
// named common, each in a different folder.
bool is_common(std::size_t i) { return i % 500 == 250; }

// For example, index 1234 maps to d12.
std::string folder_of(std::size_t i) { return "d" + std::to_string(i / kFolderSize); }

// Hubs live in hubs/; a "common.md" every 500 documents makes the bare name
// "common" ambiguous; the rest are notes.
std::string document_path(std::size_t i) {
  // Hubs are checked first, so indices 0 to 9 never take a d0 path.
  if (is_hub(i)) return "hubs/hub-" + std::to_string(i) + ".md";
  if (is_common(i)) return folder_of(i) + "/common.md";
  return folder_of(i) + "/note-" + std::to_string(i) + ".md";
}

// Twenty-one plain words. Prose drawn from them holds no bracket, backtick or heading marker, so
// the only Markdown syntax in the corpus is what document_text inserts.
constexpr const char* kWords[] = {"the",     "index",   "links",    "notes",  "graph",   "between", "documents",
                                  "local",   "first",   "markdown", "reader", "slowly",  "because", "every",
                                  "heading", "carries", "its",      "anchor", "through", "quiet",   "folders"};

// Words are separated by spaces and end with ". ", with no line feed. A section's prose and links
// therefore stay on one paragraph line until the "\n\n" that closes the section.
void append_prose(std::string& out, Random& random, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) {
    if (w) out += ' ';
    out += kWords[random.below(std::size(kWords))];
  }
  out += ". ";
}

// Rejection sampling: it draws again until the index is neither a hub nor a common.md, so the
// chosen target always has a note-<j>.md path. It can only return when count is at least 11, the
// first size that holds index 10.
std::size_t random_note(Random& random, std::size_t count) {
  for (;;) {
    const std::size_t j = random.below(count);
    if (!is_hub(j) && !is_common(j)) return j;
  }
}

// About 4 KB: ten headings and fifteen links — four bare names of hubs,
// four bare names of notes (with heading or alias), three relative Markdown
// links, one unresolved and one ambiguous name, and two links in code.
std::string document_text(std::size_t i, std::size_t count) {
  // The seed depends on i alone, so the sequence of draws is fixed per document. Note numbers
  // still vary with count, because they are drawn modulo count.
  Random random(i * 7919 + 17);
  std::string text;
  // The reserve matches the expected size of a generated document, so building it rarely
  // reallocates.
  text.reserve(4608);
  text += "# Note " + std::to_string(i) + "\n\n";
  // Sections 0 to 3 carry the hub links and the alias or heading links. Sections 4 to 6 carry the
  // relative Markdown links, section 7 the unresolved and ambiguous names, and section 8 the links
  // in code.
  for (std::size_t section = 0; section < 9; ++section) {
    text += "## Section " + std::to_string(section) + "\n\n";
    append_prose(text, random, 30);
    if (section < 4) text += "See [[hub-" + std::to_string(random.below(kHubs)) + "]] for more. ";
    if (section < 4) {
      const std::string note = "note-" + std::to_string(random_note(random, count));
      // Odd sections (1 and 3) link to a heading and even ones (0 and 2) use an alias, giving two
      // of each per document.
      text += section % 2 ? "[[" + note + "#Section 2]] " : "[[" + note + "|an alias]] ";
    }
    if (section >= 4 && section < 7) {
      const std::size_t j = random_note(random, count);
      // Every document sits one folder deep, whether in dN or in hubs/, so "../" climbs to the
      // corpus root and the path descends again to the target's folder.
      text += "[the text](../" + folder_of(j) + "/note-" + std::to_string(j) + ".md) ";
    }
    // No file is named missing-<n>. [[common]] matches every common.md, which makes it ambiguous
    // once the corpus holds index 750; a 1,000-document corpus has exactly two.
    if (section == 7) text += "[[missing-" + std::to_string(random.below(1000)) + "]] and [[common]]. ";
    if (section == 8) {
      // The fence opens and closes on lines of its own. The section's closing prose then follows
      // the fence as a new paragraph.
      text += "Inline `[[note-" + std::to_string(random_note(random, count)) + "]]` stays code.\n\n```\n[[hub-0]]\n```\n";
    }
    append_prose(text, random, 25);
    text += "\n\n";
  }
  return text;
}

// The Corpus owns the temporary folder, so destroying it removes every written document. bytes
// sums the generated texts and is printed as the corpus size.
struct Corpus {
  TempFolder folder;
  std::size_t documents = 0;
  std::uint64_t bytes = 0;
};

std::unique_ptr<Corpus> write_corpus(std::size_t documents) {
  auto corpus = std::make_unique<Corpus>();
  corpus->documents = documents;
  for (std::size_t i = 0; i < documents; ++i) {
    const fs::path path = corpus->folder.path() / document_path(i);
    // create_directories reports no error when the directory already exists, so all ten hub
    // indices can request hubs/.
    if (i % kFolderSize == 0 || is_hub(i)) fs::create_directories(path.parent_path());
    const std::string text = document_text(i, documents);
    // Binary mode writes each "\n" byte for byte, so the file sizes match the counted text sizes.
    std::ofstream(path, std::ios::binary) << text;
    corpus->bytes += text.size();
  }
  return corpus;
}

// --- floors ----------------------------------------------------------------------

// Reads every active document's bytes once, with nothing else done.
double read_floor(const fs::path& root, const std::vector<DocumentRow>& rows, std::uint64_t& bytes) {
  return time_once([&] {
    // The count is reset inside the timed work, so it reflects this run alone.
    bytes = 0;
    // One 64 KiB buffer is reused for every file, so the floor adds no allocation per document.
    std::vector<char> buffer(1 << 16);
    for (const DocumentRow& row : rows) {
      const int fd = ::open((root / row.relative_path).c_str(), O_RDONLY | O_CLOEXEC);
      // A file that cannot be opened adds nothing, just as the timed rebuild skips a document it
      // cannot read.
      if (fd < 0) continue;
      // The loop reads until read() returns 0 at end of file or -1 on error. A 4 KB document takes
      // one call that returns its size and one that returns 0.
      for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::uint64_t>(got);
      ::close(fd);
    }
  });
}

struct RawStatement {
  sqlite3_stmt* handle = nullptr;
  // sqlite3_finalize accepts a null handle, so a statement whose prepare failed needs no special
  // case here.
  ~RawStatement() { sqlite3_finalize(handle); }
};

void bind_optional(sqlite3_stmt* statement, int index, const std::optional<std::string>& text) {
  if (text) {
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so the string must
    // outlive the step. Here the documents vector outlives the whole transaction.
    sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

// The same rows as replace_knowledge_index, in one transaction, with one
// prepared statement per table reused for every row.
double write_floor(persistence::Database& database, std::string_view workspace_id,
                   const std::vector<IndexedDocument>& documents) {
  auto lock = persistence::lock_database(database);
  // The lock is taken before time_once starts the clock, so waiting for it is not counted in the
  // floor.
  sqlite3* connection = lock->connection();
  return time_once([&] {
    // One transaction around every insert avoids a separate autocommit for each row, which is the
    // cost this floor leaves out.
    sqlite3_exec(connection, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    // Both deletes remove the rows the earlier rebuild wrote for this workspace, references before
    // headings. The inserts below then add rows to tables that no longer hold this workspace's
    // rows.
    for (const char* sql : {"DELETE FROM document_references WHERE source_document_id IN "
                            "(SELECT id FROM documents WHERE workspace_id = ?1)",
                            "DELETE FROM document_headings WHERE document_id IN "
                            "(SELECT id FROM documents WHERE workspace_id = ?1)"}) {
      RawStatement statement;
      sqlite3_prepare_v2(connection, sql, -1, &statement.handle, nullptr);
      sqlite3_bind_text(statement.handle, 1, workspace_id.data(), static_cast<int>(workspace_id.size()), SQLITE_STATIC);
      sqlite3_step(statement.handle);
    }
    RawStatement heading;
    RawStatement reference;
    sqlite3_prepare_v2(connection,
                       "INSERT INTO document_headings (document_id, slug, title, level, line) VALUES (?1, ?2, ?3, ?4, ?5)",
                       -1, &heading.handle, nullptr);
    sqlite3_prepare_v2(connection,
                       "INSERT INTO document_references (source_document_id, target_document_id, raw_target, heading, "
                       "display_text, line, context, resolution_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                       -1, &reference.handle, nullptr);
    // Each statement is reset before its values are bound, so the same compiled statement steps
    // again for every heading and every reference.
    for (const IndexedDocument& document : documents) {
      const auto& id = document.document_id;
      for (const DocumentHeading& h : document.headings) {
        sqlite3_reset(heading.handle);
        sqlite3_bind_text(heading.handle, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(heading.handle, 2, h.slug.data(), static_cast<int>(h.slug.size()), SQLITE_STATIC);
        sqlite3_bind_text(heading.handle, 3, h.title.data(), static_cast<int>(h.title.size()), SQLITE_STATIC);
        sqlite3_bind_int64(heading.handle, 4, h.level);
        sqlite3_bind_int64(heading.handle, 5, static_cast<sqlite3_int64>(h.line));
        sqlite3_step(heading.handle);
      }
      for (const DocumentReference& r : document.references) {
        const std::string_view status = resolution_status_text(r.status);
        sqlite3_reset(reference.handle);
        sqlite3_bind_text(reference.handle, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        // An empty optional, such as a reference with no resolved target, binds NULL.
        bind_optional(reference.handle, 2, r.target_document_id);
        sqlite3_bind_text(reference.handle, 3, r.raw_target.data(), static_cast<int>(r.raw_target.size()), SQLITE_STATIC);
        bind_optional(reference.handle, 4, r.heading);
        bind_optional(reference.handle, 5, r.display_text);
        sqlite3_bind_int64(reference.handle, 6, static_cast<sqlite3_int64>(r.line));
        sqlite3_bind_text(reference.handle, 7, r.context.data(), static_cast<int>(r.context.size()), SQLITE_STATIC);
        sqlite3_bind_text(reference.handle, 8, status.data(), static_cast<int>(status.size()), SQLITE_STATIC);
        sqlite3_step(reference.handle);
      }
    }
    // The commit is inside the timed work, so its cost is part of the floor.
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
  });
}

// --- open_workspace ---------------------------------------------------------------

struct PhaseTimes {
  // Each field is in seconds. read, parse and resolve are summed over all documents, and resolve
  // also includes listing the rows and building the link index.
  double scan = 0, sync = 0, read = 0, parse = 0, resolve = 0, write = 0;
  std::string scan_sync_peak, read_parse_resolve_peak, write_peak;
  double total() const { return scan + sync + read + parse + resolve + write; }
};

// The steps of open_workspace, one by one with a clock around each, for the
// breakdown; the same functions the command calls, in the same order.
PhaseTimes time_phases(const fs::path& root, persistence::Database& database, std::vector<IndexedDocument>& kept) {
  PhaseTimes t;
  // Each phase calls reset_peak and then builds its Peak, so each printed peak begins at that
  // phase's resident size rather than at the maximum of earlier phases or of the opens before.
  reset_peak();
  Peak scan_peak;
  auto start = Clock::now();
  auto opened = open_workspace_dir(root.string());
  t.scan = seconds_since(start);
  std::vector<persistence::ScannedFile> files;
  // The reserve uses the scan's Markdown count, so collect_scanned_files fills the vector without
  // regrowing it.
  files.reserve(static_cast<std::size_t>(opened->info.markdown_count));
  collect_scanned_files(opened->info.files, files);
  start = Clock::now();
  auto sync = persistence::sync_workspace_documents(database, opened->info.path, opened->info.name, files);
  t.sync = seconds_since(start);
  t.scan_sync_peak = scan_peak.text();

  reset_peak();
  Peak rebuild_peak;
  start = Clock::now();
  auto rows = persistence::list_active_documents(database, sync->workspace_id);
  // The link index is built from every active row before any document is parsed, because resolving
  // one link can need any document as a target.
  const LinkIndex index = build_link_index(*rows);
  t.resolve += seconds_since(start);
  IndexStats stats;
  std::vector<IndexedDocument> documents;
  documents.reserve(rows->size());
  // The root folder is opened once and each document is read relative to it. A single text buffer
  // is reused for every document.
  const FileDescriptor root_fd = knowledge::open_root_folder(opened->root);
  std::string text;
  for (const DocumentRow& row : *rows) {
    // Three clock reads split each document's time into read, parse and resolve, with nothing else
    // between them.
    auto t0 = Clock::now();
    const bool read = knowledge::read_document_text(root_fd.get(), row.relative_path, text);
    auto t1 = Clock::now();
    // For a document that cannot be read, the continue comes before the sums, so its read time is
    // dropped.
    if (!read) continue;
    ParsedDocument parsed = parse_markdown_knowledge(text);
    auto t2 = Clock::now();
    // parsed is moved into index_document, which resolves its links against the index built above.
    documents.push_back(index_document(index, row, std::move(parsed), stats));
    auto t3 = Clock::now();
    t.read += std::chrono::duration<double>(t1 - t0).count();
    t.parse += std::chrono::duration<double>(t2 - t1).count();
    t.resolve += std::chrono::duration<double>(t3 - t2).count();
  }
  t.read_parse_resolve_peak = rebuild_peak.text();

  reset_peak();
  Peak write_peak;
  start = Clock::now();
  // The workspace id from sync keys the replacement, so it overwrites the rows stored for this
  // folder.
  auto replaced = persistence::replace_knowledge_index(database, sync->workspace_id, documents);
  t.write = seconds_since(start);
  t.write_peak = write_peak.text();
  if (!replaced) std::printf("  write failed: %s\n", replaced.error().c_str());
  // The rows are handed back so write_floor inserts exactly what this rebuild produced.
  kept = std::move(documents);
  return t;
}

struct OpenResult {
  // Both fields stay zero when the open fails and bench_open returns early.
  double open_seconds = 0;
  double floor_seconds = 0;
};

void print_ratio(const char* what, double value, double floor) {
  // A floor of zero prints ratio 0 instead of dividing by zero. For example, 2.4 s against a floor
  // of 0.8 s prints 3.00x.
  std::printf("  %-58s %9.3f s   floor %8.3f s   ratio %6.2fx\n", what, value, floor, floor > 0 ? value / floor : 0.0);
}

// The commands on the freshly opened workspace, as a user meets them.
void bench_commands(std::size_t count, const std::string& workspace_id, WorkspaceState& state,
                    persistence::Database& database) {
  auto listed = persistence::list_active_documents(database, workspace_id);
  const std::vector<DocumentRow>& rows = *listed;
  std::printf("\n== commands on the %zu-document workspace\n", count);
  std::string hub_id;
  std::string note_id;
  for (const DocumentRow& row : rows) {
    if (row.relative_path == "hubs/hub-0.md") hub_id = row.id;
    // note_id is the first row, in listed order, whose path contains "note-".
    if (note_id.empty() && row.relative_path.find("note-") != std::string::npos) note_id = row.id;
  }
  // Each command and its floor are the median of three runs. Both graph calls are set against the
  // same floor query.
  const double graph_floor = time_median(3, [&] { (void)persistence::load_graph_data(database, workspace_id); });
  const double global = time_median(3, [&] { (void)get_knowledge_graph(std::nullopt, std::nullopt, 2000, state, database); });
  const double centred = time_median(3, [&] { (void)get_knowledge_graph(hub_id, 3, 500, state, database); });
  print_ratio("get_knowledge_graph global, limit 2000", global, graph_floor);
  print_ratio("get_knowledge_graph centred on a hub, depth 3, limit 500", centred, graph_floor);
  const double backlinks_floor = time_median(3, [&] { (void)persistence::query_backlinks(database, hub_id); });
  const double backlinks = time_median(3, [&] { (void)get_document_backlinks(hub_id, database); });
  print_ratio("get_document_backlinks of a hub", backlinks, backlinks_floor);
  const double list_floor = time_median(3, [&] { (void)persistence::list_active_documents(database, workspace_id); });
  // The floor for resolve_wiki_link is listing the active documents of the workspace.
  const double resolve = time_median(3, [&] { (void)resolve_wiki_link(note_id, "hub-3", state, database); });
  print_ratio("resolve_wiki_link, one call", resolve, list_floor);
  std::printf("  (target: graph and backlinks under 0.050 s each at 10,000 documents; each floor is the fixed\n"
              "   statement text the command reads through, alone)\n");
}

OpenResult bench_open(std::size_t count, bool commands, bool reopen) {
  std::printf("\n== open_workspace with the full rebuild, %zu documents\n", count);
  auto start = Clock::now();
  const auto corpus = write_corpus(count);
  // Writing the corpus is timed and printed on its own and enters no ratio.
  std::printf("  corpus: %.1f MB written in %.1f s\n", static_cast<double>(corpus->bytes) / 1e6, seconds_since(start));

  // The database gets a folder of its own, so the scanned folder holds only the generated
  // Markdown.
  TempFolder data;
  auto database = persistence::open_database(data.path());
  WorkspaceState state;
  const std::string root = corpus->folder.path().string();

  reset_peak();
  Peak open_peak;
  // info must hold a value before the lambda assigns it, so it starts as a failure.
  CommandResult<WorkspaceInfo> info = fail(AppError{});
  const double open_seconds = time_once([&] { info = open_workspace(root, state, **database); });
  const std::string open_memory = open_peak.text();
  if (!info) {
    std::printf("  open failed: %s\n", info.error().message.c_str());
    return {};
  }
  // The commands run on the index the first open wrote, before the reopen and the step-by-step
  // rebuild.
  if (commands) bench_commands(count, info->id, state, **database);
  std::printf("\n== open_workspace, %zu documents: time by phase and floors\n", count);
  // A second open of the same folder is what users do most; it replaces the
  // rows it wrote the first time.
  const double reopen_seconds = reopen ? time_once([&] { info = open_workspace(root, state, **database); }) : 0;

  std::vector<IndexedDocument> documents;
  // time_phases repeats the whole rebuild on the folder the opens above have already read.
  const PhaseTimes phases = time_phases(corpus->folder.path(), **database, documents);
  auto rows = persistence::list_active_documents(**database, info->id);
  std::uint64_t bytes = 0;
  const double read_seconds = read_floor(corpus->folder.path(), *rows, bytes);
  // write_floor deletes and re-inserts the rows time_phases produced, so both write figures cover
  // the same number of rows.
  const double write_seconds = write_floor(**database, info->id, documents);
  // The floor is reading plus writing alone. The open's ratio to it therefore shows what scanning,
  // syncing, parsing and resolving add.
  const double floor = read_seconds + write_seconds;

  std::size_t references = 0;
  std::size_t headings = 0;
  for (const IndexedDocument& d : documents) {
    references += d.references.size();
    headings += d.headings.size();
  }
  std::printf("  %zu headings, %zu references, %.1f MB read\n", headings, references, static_cast<double>(bytes) / 1e6);
  std::printf("  phases: scan %.3f  sync %.3f  read %.3f  parse %.3f  resolve %.3f  write %.3f  (sum %.3f s)\n",
              phases.scan, phases.sync, phases.read, phases.parse, phases.resolve, phases.write, phases.total());
  std::printf("  peak resident memory: open_workspace %s\n", open_memory.c_str());
  std::printf("    by phase: scan+sync %s, read+parse+resolve %s, write %s\n", phases.scan_sync_peak.c_str(),
              phases.read_parse_resolve_peak.c_str(), phases.write_peak.c_str());
  print_ratio("open_workspace (first open)", open_seconds, floor);
  if (reopen_seconds > 0) print_ratio("open_workspace (same folder again)", reopen_seconds, floor);
  print_ratio("  read phase vs reading all bytes once", phases.read, read_seconds);
  print_ratio("  write phase vs one reused statement per table", phases.write, write_seconds);
  // For example, parse 1.2 s plus resolve 0.3 s within a 6.0 s open prints 25.0%.
  std::printf("  parse + resolve: %.3f s = %.1f%% of open_workspace\n", phases.parse + phases.resolve,
              100.0 * (phases.parse + phases.resolve) / open_seconds);

  return {open_seconds, floor};
}

// --- the parser ----------------------------------------------------------------------

// Documents one by one, as the rebuild parses them.
void bench_prose(const std::vector<std::string>& documents) {
  std::uint64_t bytes = 0;
  for (const std::string& d : documents) bytes += d.size();
  // Each timed run parses all documents, and the median of five runs is kept, so the per-call
  // overhead of many small texts is counted as in the rebuild.
  const double parse = time_median(5, [&] {
    for (const std::string& d : documents) (void)parse_markdown_knowledge(d);
  });
  const double floor = time_median(5, [&] {
    for (const std::string& d : documents) {
      // volatile keeps the count from being optimised away, since nothing reads it afterwards.
      volatile auto lines = std::count(d.begin(), d.end(), '\n');
      (void)lines;
    }
  });
  const double megabytes = static_cast<double>(bytes) / 1e6;
  // The ratio is parse time over floor time. 3.00x means parsing takes three times as long as
  // counting the line feeds.
  std::printf("  %-34s %8.1f MB/s   floor %8.1f MB/s   ratio %6.2fx\n", "prose documents, one by one",
              megabytes / parse, megabytes / floor, parse / floor);
}

void bench_parser(const std::vector<std::string>& documents) {
  std::printf("\n== parse_markdown_knowledge throughput\n");
  bench_prose(documents);
  auto throughput = [](const std::string& text) {
    const double parse = time_median(5, [&] { (void)parse_markdown_knowledge(text); });
    const double floor =
        time_median(5, [&] { volatile auto lines = std::count(text.begin(), text.end(), '\n'); (void)lines; });
    return std::pair{parse, floor};
  };
  auto report = [&](const char* name, const std::string& text, double compared_seconds,
                    const char* compared = "letters") {
    const auto [parse, floor] = throughput(text);
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    std::printf("  %-34s %8.1f MB/s   floor %8.1f MB/s   ratio %6.2fx", name, megabytes / parse, megabytes / floor,
                parse / floor);
    // With a comparison time, the line also prints this parse time over it. For example, 0.020 s
    // against letters at 0.010 s prints 2.00x.
    if (compared_seconds > 0) std::printf("   vs %s %5.2fx", compared, parse / compared_seconds);
    std::printf("\n");
    return parse;
  };
  // 1 MiB here is 1,048,576 bytes, while the throughput divides by 1e6.
  constexpr std::size_t kLine = 1 << 20;
  // Plain letters hold no syntax, so this parse time is the baseline for the cases marked "vs
  // letters".
  const double letters = report("one line of 1 MiB letters", std::string(kLine, 'a'), 0);
  auto repeat = [](std::string_view unit, std::size_t bytes) {
    std::string out;
    // repeat appends whole units until it reaches bytes, so the text can run past bytes by up to
    // one unit less one byte. The reserve covers that overshoot.
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
  };
  report("one line of 1 MiB '['", std::string(kLine, '['), letters);
  // An opener run that closes only at its very end, so any match is found only after the whole
  // line.
  report("'[' then '](' at the end", std::string(kLine, '[') + "](", letters);
  report("'[[' then ']]' at the end", std::string(kLine, '[') + "]]", letters);
  report("repeated '[a](b'", repeat("[a](b", kLine), letters);
  report("repeated '[[a' and ']'", repeat("[[a]", kLine), letters);
  report("repeated backtick wiki links", repeat("`[[a]]` ", kLine), letters);
  // Output-bound: every reference owns a copy of the line's 240-character context.
  report("dense wiki links '[[a]] '", repeat("[[a]] ", kLine), letters);
  report("lines of '#' runs", repeat("####### x\n", kLine), letters);
  report("tabs after container markers", repeat("> \t- \t1.\t[[a]] x\n", kLine), letters);
  report("lines ended by lone CRs", repeat("a line of words\r", kLine), letters);
  report("repeated link definitions", repeat("[a]: /u 'title'\n", kLine), letters);
  report("definition title left open", "[a]: /u 'open\n" + repeat("more words [[a]\n", kLine), letters);
  report("footnote calls '[^a] '", repeat("x[^a] ", kLine), letters);
  // Defined only at the end, a call before "(" has the text read twice;
  // never defined, its brackets are a link's, read once.
  const std::string before_parens = repeat("x[^a](b.md) ", kLine);
  // This parse time becomes the comparison for the defined case, so its ratio isolates the cost of
  // the late definition.
  const double undefined = report("calls '[^a](b.md) ', undefined", before_parens, letters);
  report("calls '[^a](b.md) ', defined last", before_parens + "\n\n[^a]: n", undefined, "undefined");
  std::string footnotes;
  // Footnote n calls footnote n/2, so 0 calls itself, 1 calls 0, and 2 and 3 call 1. Each
  // definition is followed by a block indented four spaces that holds [[c]].
  for (std::size_t n = 0; footnotes.size() < kLine; ++n) {
    const std::string label = std::to_string(n);
    footnotes += "x[^" + label + "] [[a]]\n\n[^" + label + "]: [[b]] [^" + std::to_string(n / 2) + "]\n\n    [[c]]\n\n";
  }
  report("footnotes calling footnotes", footnotes, letters);
  // "[^a]: " is 6 bytes, so the line repeats it 174,763 times before [[x]].
  report("nested footnote definitions", repeat("[^a]: ", kLine) + "[[x]]", letters);
  // One line of nested list items, each of whose rest could be a rule: a
  // rule is made of "-", never of "+", so the same line of "+ " is its floor.
  const double plus_items = report("nested '+ ' items on one line", repeat("+ ", kLine) + "x [[a]]", letters);
  // This ratio is "- " time over "+ " time. A value near 1 means checking each rest for a rule
  // adds little.
  report("nested '- ' items on one line", repeat("- ", kLine) + "x [[a]]", plus_items, "'+ '");
}

}  // namespace
}  // namespace orvane::bench

int main(int argc, char** argv) {
  using namespace orvane::bench;
  // Line buffering shows each result as soon as it is printed during minutes of runs, even when
  // stdout is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Only the first argument is checked.
  const bool large_too = argc > 1 && std::string_view(argv[1]) == "--large";

  std::vector<std::string> documents;
  // The parser cases use 2,000 documents built in memory, apart from the corpora written to disk
  // below.
  for (std::size_t i = 0; i < 2000; ++i) documents.push_back(document_text(i, 2000));
  bench_parser(documents);

  // Only the open is timed here, with no commands and no second open.
  const OpenResult small = bench_open(1000, false, false);
  // The 10,000-document run also times the commands and a second open, and it is the base for the
  // growth comparison.
  const OpenResult medium = bench_open(10000, true, true);
  (void)small;
  if (large_too) {
    // 50,000 is five times 10,000, so a growth ratio up to the 6x target allows somewhat more than
    // linear growth.
    const OpenResult large = bench_open(50000, true, false);
    std::printf("\n== growth from 10,000 to 50,000 documents (target within 6x)\n");
    // The 10,000-document time takes the floor's place, so 5.50x means 5.5 times longer for five
    // times the documents.
    print_ratio("open_workspace 50,000 vs 10,000 documents", large.open_seconds, medium.open_seconds);
    print_ratio("floor 50,000 vs 10,000 documents", large.floor_seconds, medium.floor_seconds);
  }
  return 0;
}
