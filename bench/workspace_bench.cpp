// Opening a workspace: the scan and the synchronisation of its rows, timed
// on a generated corpus of 1,000 and 10,000 documents, each beside a floor
// measured in the same run on the same files:
//   - scan      vs reading every file of the corpus once, and vs listing
//                  every folder and looking at every entry once;
//   - sync      vs inserting the same rows in one transaction through one
//                  reused prepared statement;
//   - open      (the whole command) vs both floors together;
//   - peak memory of the whole command vs the peak of the floors.
// Times are the median of several runs with a warm page cache.
//
// Usage: workspace_bench [documents...]   (default: 1000 10000)

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "persistence/database_setup.h"
#include "persistence/workspace_sync.h"
#include "workspace/workspace_commands.h"
#include "workspace_corpus.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

constexpr int kRuns = 5;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of kRuns runs; `prepare` runs untimed before each.
double median_seconds(const std::function<void()>& prepare, const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    times.push_back(seconds_of(work));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return 0;
}

// Peak resident memory that `work` adds, in KiB: freed heap is handed back
// and the high-water mark reset to the current size first.
long peak_kib(const std::function<void()>& work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = status_kib("VmRSS:");
  work();
  return std::max(0L, status_kib("VmHWM:") - before);
}

void read_every_file(const bench::Corpus& corpus) {
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (const std::string& relative : corpus.documents) {
    const int fd = ::open((corpus.root / relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::uint64_t>(got);
    ::close(fd);
  }
  if (total != corpus.markdown_bytes) std::fprintf(stderr, "read floor: %llu bytes read\n", (unsigned long long)total);
}

// The least a scan can do: list every folder once and look at every entry.
void list_and_stat_everything(const fs::path& folder, std::uint64_t& entries) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  std::vector<std::string> folders;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    if (fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++entries;
    if (S_ISDIR(status.st_mode)) folders.emplace_back(name);
  }
  closedir(listing);
  for (const std::string& name : folders) list_and_stat_everything(folder / name, entries);
}

std::unique_ptr<persistence::Database> fresh_database(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  auto database = persistence::open_database(folder);
  if (!database) {
    std::fprintf(stderr, "database: %s\n", database.error().c_str());
    std::exit(1);
  }
  return std::move(*database);
}

// The same rows as a first synchronisation, the cheapest way the engine
// takes them: one transaction, one prepared statement reused for every row.
void insert_rows_floor(persistence::Database& database, const std::vector<persistence::ScannedFile>& files) {
  auto lock = persistence::lock_database(database);
  sqlite3* connection = lock->connection();
  auto transaction = persistence::Transaction::begin(connection);
  (void)persistence::execute(connection,
                             "INSERT INTO workspaces VALUES ('00000000-0000-4000-8000-000000000000', '/floor', "
                             "'floor', 1, 1)");
  auto statement = persistence::Statement::prepare(
      connection,
      "INSERT INTO documents (id, workspace_id, relative_path, size, modified_at, created_at, last_seen_at, "
      "deleted_at) VALUES (?1, '00000000-0000-4000-8000-000000000000', ?2, ?3, ?4, 1, 1, NULL)");
  for (const auto& file : files) {
    (void)statement->bind_text(1, persistence::new_uuid_v4());
    (void)statement->bind_text(2, file.relative_path);
    (void)statement->bind_saturated(3, file.size);
    (void)statement->bind_int64(4, static_cast<std::int64_t>(file.modified_at.value_or(0)));
    (void)statement->run();
    sqlite3_reset(statement->handle());
  }
  (void)transaction->commit();
}

void print_ratio(const char* label, double value, const char* floor_label, double floor) {
  std::printf("  %-22s %9.2f ms   floor %-26s %9.2f ms   ratio %6.2f\n", label, value * 1e3, floor_label,
              floor * 1e3, floor > 0 ? value / floor : 0.0);
}

void run_case(std::size_t documents) {
  ScratchDir scratch;
  const fs::path root = scratch.path() / "corpus";
  fs::create_directories(root);
  bench::CorpusOptions options;
  options.documents = documents;
  const bench::Corpus corpus = bench::generate_corpus(root, options);
  std::printf("== %zu documents, %.1f MiB of Markdown\n", documents, corpus.markdown_bytes / 1048576.0);

  auto opened = open_workspace_dir(root.native());
  if (!opened || opened->info.markdown_count != documents) {
    std::fprintf(stderr, "scan found %llu documents\n",
                 opened ? (unsigned long long)opened->info.markdown_count : 0ULL);
    std::exit(1);
  }
  std::vector<persistence::ScannedFile> files;
  collect_scanned_files(opened->info.files, files);
  const fs::path data = scratch.path() / "data";
  std::unique_ptr<persistence::Database> database;
  const auto new_database = [&] { database = fresh_database(data); };

  read_every_file(corpus);  // warm the page cache for every phase alike
  const double read_floor = median_seconds([] {}, [&] { read_every_file(corpus); });
  const double insert_floor = median_seconds(new_database, [&] { insert_rows_floor(*database, files); });

  const double list_floor = median_seconds([] {}, [&] {
    std::uint64_t entries = 0;
    list_and_stat_everything(root, entries);
  });
  const double scan = median_seconds([] {}, [&] { (void)open_workspace_dir(root.native()); });
  const auto sync = [&] { (void)persistence::sync_workspace_documents(*database, opened->info.path, "corpus", files); };
  const double first_sync = median_seconds(new_database, sync);
  const double repeat_sync = median_seconds([] {}, sync);

  std::unique_ptr<WorkspaceState> state;
  const auto new_state = [&] {
    new_database();
    state = std::make_unique<WorkspaceState>();
  };
  const double open = median_seconds(new_state, [&] { (void)open_workspace(root.native(), *state, *database); });

  new_state();
  const long open_peak = peak_kib([&] { (void)open_workspace(root.native(), *state, *database); });
  new_database();
  const long floor_peak = peak_kib([&] {
    read_every_file(corpus);
    insert_rows_floor(*database, files);
  });

  print_ratio("scan", scan, "read every file", read_floor);
  print_ratio("scan", scan, "list + stat every entry", list_floor);
  print_ratio("sync (first open)", first_sync, "insert rows, 1 statement", insert_floor);
  print_ratio("sync (re-open)", repeat_sync, "insert rows, 1 statement", insert_floor);
  print_ratio("open_workspace (all)", open, "read + insert", read_floor + insert_floor);
  std::printf("  %-22s %9ld KiB  floor %-26s %9ld KiB  ratio %6.2f\n", "peak memory (open)", open_peak,
              "read + insert", floor_peak, floor_peak > 0 ? double(open_peak) / double(floor_peak) : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
  if (sizes.empty()) sizes = {1000, 10000};
  for (std::size_t documents : sizes) run_case(documents);
  return 0;
}
