// The knowledge parser on single large documents, as the index rebuild
// meets them (it reads notes of up to 64 MiB): the peak resident memory of
// one parse per input byte, with the text itself counted, beside the target
// of 8 bytes a byte; and the parser's throughput beside a floor measured in
// the same run, one memchr pass over the same bytes.
//
// Each document is built and parsed in a child process of its own, so that
// no case inherits the heap another one grew.
//
//   parser_memory_bench

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/parser/markdown_parser.h"
#include "process_memory.h"

namespace orvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTargetBytesPerByte = 8.0;
constexpr std::size_t kMegabyte = 1000 * 1000;

double time_median(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::string repeated(std::string_view unit, std::size_t bytes) {
  std::string out;
  out.reserve(bytes);
  while (out.size() + unit.size() <= bytes) out += unit;
  out.append(unit.substr(0, bytes - out.size()));
  return out;
}

// One section of an ordinary note: headings, prose with wiki and Markdown
// links, a list, a quote, a table, inline code and a fenced block.
std::string note_section(std::size_t n) {
  const std::string k = std::to_string(n);
  return "## Section " + k +
         "\n\n"
         "The index reads every note of the folder and keeps its headings and links, so that the graph\n"
         "and the backlinks of [[Project plan]] stay current; see [[notes/Meeting " + k +
         "#Decisions|the decisions]]\n"
         "and the [previous summary](../archive/summary-" + k +
         ".md) for the reasons behind them.\n\n"
         "- a list item that links to [[Reading list]]\n"
         "- another with `inline [[code]]` that holds no link\n"
         "- and a [web page](https://example.org/page) that is not a note\n\n"
         "> A quoted remark with [[Quotes#Best|a quote]] in it.\n\n"
         "| name | link |\n|------|------|\n| first | [[Table target " + k +
         "]] |\n| second | [doc](doc-" + k +
         ".md) |\n\n"
         "```js\nconst link = '[[not a link]]';\n```\n\n";
}

std::string note_mix(std::size_t bytes) {
  std::string text = "# A long note\n\n";
  text.reserve(bytes + 1024);
  for (std::size_t n = 0; text.size() < bytes; ++n) text += note_section(n);
  text.resize(bytes);
  return text;
}

struct Case {
  const char* name;
  std::function<std::string()> build;
};

// Runs in the child: builds the text, parses it once for the peak, then
// times the parser and the floor.
void measure(const Case& c) {
  const std::string text = c.build();
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  reset_peak();
  std::size_t references = 0;
  {
    const ParsedDocument parsed = parse_markdown_knowledge(text);
    references = parsed.references.size();
  }
  const double peak_bytes = static_cast<double>(status_kib("VmHWM")) * 1024.0;
  const double per_byte = peak_bytes / static_cast<double>(text.size());

  const double parse = time_median(3, [&] { (void)parse_markdown_knowledge(text); });
  const double floor = time_median(3, [&] {
    std::size_t lines = 0;
    for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p)));
         ++p) {
      ++lines;
    }
    volatile std::size_t sink = lines;
    (void)sink;
  });
  std::printf("  %-30s %6.1f MB  %7zu refs  peak %6.2f bytes/byte  target %4.1f  ratio %5.2fx   "
              "parse %7.1f MB/s  floor %8.1f MB/s  ratio %7.2fx\n",
              c.name, megabytes, references, per_byte, kTargetBytesPerByte, per_byte / kTargetBytesPerByte,
              megabytes / parse, megabytes / floor, parse / floor);
}

void run_in_child(const Case& c) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::printf("  %-30s fork failed: %s\n", c.name, std::strerror(errno));
    return;
  }
  if (child == 0) {
    measure(c);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  %-30s child failed (status %d)\n", c.name, status);
}

}  // namespace
}  // namespace orvane::bench

int main() {
  using namespace orvane::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("== parse_markdown_knowledge on one large document: peak resident memory (text included) per\n"
              "   input byte beside the target, throughput beside one memchr pass over the same bytes\n");
  const Case cases[] = {
      {"one line of 8 MB '['", [] { return std::string(8 * kMegabyte, '['); }},
      {"one line of 32 MB '['", [] { return std::string(32 * kMegabyte, '['); }},
      {"one line of 32 MB '!['", [] { return repeated("![", 32 * kMegabyte); }},
      {"one line of 32 MB '[a'", [] { return repeated("[a", 32 * kMegabyte); }},
      // Every line of a paragraph is remembered until the paragraph ends.
      {"one paragraph of 8 MB 'a' lines", [] { return repeated("a\n", 8 * kMegabyte); }},
      {"note mix, 8 MB", [] { return note_mix(8 * kMegabyte); }},
      {"note mix, 32 MB", [] { return note_mix(32 * kMegabyte); }},
  };
  for (const Case& c : cases) run_in_child(c);
  return 0;
}
