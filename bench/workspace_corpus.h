#pragma once
// A deterministic synthetic workspace for the benchmarks: the same seed and
// document count always give the same folders, names and bytes. Documents
// are spread over nested folders (up to three levels, about 25 per folder),
// with some non-Markdown files and skipped folders mixed in, and contents of
// headings, prose and wiki links to other documents of the corpus.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::bench {

// A small fixed generator, so the corpus does not depend on the standard
// library's distributions.
class CorpusRandom {
 public:
  explicit CorpusRandom(std::uint64_t seed) : state_(seed ? seed : 1) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

struct CorpusOptions {
  std::size_t documents = 1000;
  std::size_t documents_per_folder = 25;
  std::size_t paragraphs = 6;  // per document
  std::uint64_t seed = 20'260'101;
};

struct Corpus {
  std::filesystem::path root;
  std::vector<std::string> documents;  // relative paths, in creation order
  std::uint64_t markdown_bytes = 0;
};

inline std::string corpus_folder(std::size_t index) {
  // Folder k sits at depth 1 + k % 3 below a top folder, so the tree has
  // both breadth and depth.
  const std::size_t top = index / 9;
  std::string folder = "area-" + std::to_string(top);
  for (std::size_t level = 0; level < index % 3; ++level) folder += "/topic-" + std::to_string(index % 9 + level);
  return folder;
}

inline std::string corpus_word(CorpusRandom& random) {
  static const char* const kWords[] = {"note",   "graph",  "index",  "markdown", "link",   "context",
                                       "folder", "draft",  "review", "Ärger",    "数据",   "tree",
                                       "value",  "system", "reader", "ΟΔΟΣ",     "stream", "section"};
  return kWords[random.below(sizeof kWords / sizeof kWords[0])];
}

inline std::string corpus_document(CorpusRandom& random, const std::vector<std::string>& names, std::size_t index,
                                   std::size_t paragraphs) {
  std::string text = "# Document " + std::to_string(index) + "\n\n";
  for (std::size_t p = 0; p < paragraphs; ++p) {
    if (p % 3 == 2) text += "## Section " + std::to_string(p) + "\n\n";
    for (std::size_t w = 0; w < 60; ++w) {
      text += corpus_word(random);
      text += w % 12 == 11 ? ".\n" : " ";
    }
    if (!names.empty()) {
      const std::string& target = names[random.below(names.size())];
      text += "See [[" + target.substr(0, target.size() - 3) + "]] and [[missing-" +
              std::to_string(random.below(50)) + "]].\n";
    }
    text += "\n";
  }
  return text;
}

inline void write_corpus_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Writes the corpus below `root`, which must exist and be empty.
inline Corpus generate_corpus(const std::filesystem::path& root, const CorpusOptions& options) {
  Corpus corpus;
  corpus.root = root;
  CorpusRandom random(options.seed);
  std::vector<std::string> names;
  names.reserve(options.documents);
  for (std::size_t i = 0; i < options.documents; ++i) {
    const std::string folder = corpus_folder(i / options.documents_per_folder);
    const std::string name = (i % 7 == 0 ? "Note " : "note-") + std::to_string(i) + (i % 11 == 0 ? ".MD" : ".md");
    names.push_back(name);
    corpus.documents.push_back(folder + "/" + name);
  }
  for (std::size_t i = 0; i < options.documents; ++i) {
    const std::string content = corpus_document(random, names, i, options.paragraphs);
    corpus.markdown_bytes += content.size();
    write_corpus_file(root / corpus.documents[i], content);
    // Files the scan must look at and leave out.
    if (i % 10 == 0) write_corpus_file(root / (corpus.documents[i] + ".txt"), "not markdown\n");
    if (i % 50 == 0) write_corpus_file(root / corpus_folder(i / options.documents_per_folder) / "node_modules" / "x.md", "skip\n");
  }
  write_corpus_file(root / ".git" / "HEAD", "ref: refs/heads/main\n");
  return corpus;
}

}  // namespace orvane::bench
