// The product (the shell, the runtime, the title, the generated tables, the content and the
// tools) builds from its own code: no source includes a header of tests/ and no build file
// compiles or includes a file of it. Test-only code registers itself from the tests. It keeps
// one of each helper: big-endian words read and written through runtime/base/big_endian.h, pi
// from <numbers>. And the program puts no path raw into its log, onto the terminal or into a
// message box: each goes through text::Quote, which escapes and caps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace product_sources_test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = PRISMORA_SOURCE_DIR;

// Whether a line of a source or build file takes something from tests/: an include of a test
// header, or a test source or CMake file named through the checkout's root. Comments may name
// the tests that check a file.
bool ReachesIntoTests(const std::string& line) {
  static const std::regex include_line(R"re(^\s*#\s*include\s+["<]tests/)re");
  static const std::regex build_line(R"re(^[^#]*(SOURCE_DIR|LIST_DIR)\}?/(\.\./)*tests/)re");
  // The patterns run only where they could match: the scan reads every product line.
  if (line.find("tests/") == std::string::npos) return false;
  return std::regex_search(line, include_line) || std::regex_search(line, build_line);
}

TEST(ProductSources, AReachIntoTestsIsToldFromAMention) {
  struct Case {
    const char* line;
    bool reaches;
  };
  const Case cases[] = {
      {"#include \"tests/audio/support/test_ops.h\"", true},
      {"  #  include <tests/support/e2e.h>", true},
      {"add_library(x STATIC ${PROJECT_SOURCE_DIR}/tests/audio/support/test_ops.cpp)", true},
      {"include(${CMAKE_CURRENT_LIST_DIR}/../../tests/x.cmake)", true},
      {"// tests/audio_banks checks it against the built banks", false},
      {"# links only the layers below it (tests/layers keeps the table)", false},
      {"#include \"tools/aobjc/aobjc.h\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ReachesIntoTests(c.line), c.reaches) << c.line;
}

// Whether a line of C++ spells pi (or a half or whole turn) as a number or reads or writes a
// big-endian word by hand: a word's first byte read as its high bits, a first byte (at [0] or at
// a named place) stored from the high bits, bytes shifted out from the top in a loop, or, with
// the line before, a byte appended from the high bits of what the next appends whole. Text in
// quotes is another language's (a shader's) and does not count.
bool RewritesAHelper(std::string line, std::string previous = {}) {
  static const std::regex quoted(R"re("([^"\\]|\\.)*")re");
  static const std::regex pi(R"re((^|[^0-9.])(3\.14159|6\.28318|1\.57079))re");
  static const std::regex read_32(R"re(\[0\]\}?\)? << 24)re");
  static const std::regex read_16(
      R"re(\((uint\d+_t\{)?\w+\[[^\]]+\]\}? << 8\)? \| (uint\d+_t\{)?\w+\[)re");
  static const std::regex store_high(
      R"re(\[(0|[A-Za-z_]\w*)\]\s*=\s*static_cast<(std::)?uint8_t>\(\(?\w+ >> (8|16|24|56)\b)re");
  static const std::regex shift_loop(R"re(=\s*(24|56);\s*\w+\s*>=\s*0;\s*\w+\s*-=\s*8)re");
  static const std::regex append_high_then_low(
      R"re(push_back\(static_cast<(std::)?uint8_t>\(\(?(\w+) >> 8\)?( & 0xFF)?\)\);\s*\n)re"
      R"re(\s*\w+(\.|->)push_back\(static_cast<(std::)?uint8_t>\(\(?\2( & 0xFF)?\)?\)\))re");
  // The patterns run only where they could match: the scan reads every product line, and taking
  // the quotes out only removes text.
  const auto has = [](const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
  };
  const bool may_spell_pi = has(line, "3.14159") || has(line, "6.28318") || has(line, "1.57079");
  if (!may_spell_pi && !has(line, "<<") && !has(line, ">>") && !has(line, "-= 8") &&
      !(has(previous, ">> 8") && has(line, "push_back"))) {
    return false;
  }
  line = std::regex_replace(line, quoted, "\"\"");
  if (may_spell_pi && std::regex_search(line, pi)) return true;
  if (has(line, "<<") &&
      (std::regex_search(line, read_32) || std::regex_search(line, read_16))) {
    return true;
  }
  if (has(line, ">>") && std::regex_search(line, store_high)) return true;
  if (has(line, "-= 8") && std::regex_search(line, shift_loop)) return true;
  if (!has(previous, ">> 8") || !has(line, "push_back")) return false;
  previous = std::regex_replace(previous, quoted, "\"\"");
  return std::regex_search(previous + "\n" + line, append_high_then_low);
}

TEST(ProductSources, AHelperRewrittenIsToldFromItsUse) {
  struct Case {
    const char* line;
    bool rewrites;
    const char* previous = "";
  };
  const Case cases[] = {
      {"inline constexpr float kTurn = 6.28318531f;", true},
      {"constexpr double kPi = 3.14159265358979323846;", true},
      {"inline constexpr float kSideTurn = 1.5707964f;", true},
      {"  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];",
       true},
      {"  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |", true},
      {"int16_t Be16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }", true},
      {"    const uint32_t length = (uint32_t{r[6]} << 8) | r[7];", true},
      {"  return static_cast<uint16_t>((text[2 * i] << 8) | text[2 * i + 1]);", true},
      {"  p[0] = static_cast<std::uint8_t>(v >> 8);", true},
      {"  out[at] = static_cast<uint8_t>(value >> 24);", true},
      {"  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));", true},
      {"  out->push_back(static_cast<uint8_t>(v));", true,
       "  out->push_back(static_cast<uint8_t>(v >> 8));"},
      {"    out.push_back(static_cast<uint8_t>(v & 0xFF));", true,
       "    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));"},
      {"    units.push_back(static_cast<uint8_t>(u));", true,
       "    units.push_back(static_cast<uint8_t>(u >> 8));"},
      {"inline constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;", false},
      {"  \"const float kPi = 3.14159265358979323846;\\n\" \\", false},
      {"  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);", false},
      {"  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);", false},
      {"  at[1] = static_cast<uint8_t>(v >> 8);", false},
      {"  return uint32_t{in[at]} | uint32_t{in[at + 1]} << 8 | uint32_t{in[at + 2]} << 16 |",
       false},
      {"  h[13] = static_cast<uint8_t>((width >> 8) & 0xFF);", false},
      {"      v = (v << 8) | (v >> 8);", false},
      {"  out->push_back(static_cast<uint8_t>(v >> 8));", false,
       "  out->push_back(static_cast<uint8_t>(v));"},
      {"  out->push_back(static_cast<uint8_t>(w));", false,
       "  out->push_back(static_cast<uint8_t>(v >> 8));"},
      {"inline constexpr float kScale = 13.14159f;", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RewritesAHelper(c.line, c.previous), c.rewrites) << c.previous << "\n" << c.line;
  }
}

// The code with its string and character literals emptied, its // comment dropped and the
// arguments of every Quote( ) call dropped: what is left puts its text somewhere raw.
std::string OutsideQuotes(std::string code) {
  static const std::regex literal(R"re("([^"\\]|\\.)*"|'(\\.[^']*|[^'\\])'|//[^\n]*)re");
  code = std::regex_replace(code, literal, "\"\"");
  for (size_t at = code.find("Quote("); at != std::string::npos;
       at = code.find("Quote(", at + 1)) {
    size_t close = at + 6;
    for (int depth = 1; close < code.size(); ++close) {
      if (code[close] == '(') ++depth;
      if (code[close] == ')' && --depth == 0) break;
    }
    code.erase(at + 6, close - (at + 6));
  }
  return code;
}

// Whether the code names a path's text: path_to_utf8( ) or a path's .string() and its kin.
bool NamesAPathsText(const std::string& code) {
  for (const char* part : {"path_to_utf8(", ".string()", ".u8string()", ".generic_string()",
                           ".native()"}) {
    if (code.find(part) != std::string::npos) return true;
  }
  return false;
}

// The calls whose text lands in the log, on the terminal or in a message box.
const char* const kSinks[] = {"ZEV_LOG_",   "CORE_",   "TITLE_LOG_",  "printf(",
                              "fprintf(",   "fputs(",  "fmt::print(", "ReportStartupFault(",
                              "ShowSimpleMessageBox("};

// Each call of a sink in a file's code, from the sink's name to the parenthesis that closes the
// call, with the number of the line it starts on.
std::vector<std::pair<int, std::string>> SinkCalls(const std::string& code) {
  std::vector<std::pair<int, std::string>> calls;
  const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (const char* sink : kSinks) {
    for (size_t at = code.find(sink); at != std::string::npos; at = code.find(sink, at + 1)) {
      if (at > 0 && word_char(code[at - 1])) continue;  // snprintf( writes to a buffer
      size_t close = code.find('(', at);
      if (close == std::string::npos) break;
      char quote = 0;
      for (int depth = 0; ++close < code.size();) {
        const char c = code[close];
        if (quote != 0) {
          if (c == '\\') ++close;
          else if (c == quote) quote = 0;
        } else if (c == '"' || (c == '\'' && close + 2 < code.size() &&
                                (code[close + 1] == '\\' || code[close + 2] == '\''))) {
          quote = c;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' && depth-- == 0) {
          break;
        }
      }
      const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
      calls.emplace_back(line, code.substr(at, close + 1 - at));
    }
  }
  return calls;
}

// Whether a sink's call puts a path's text in its message outside a Quote.
bool LogsARawPath(const std::string& call) { return NamesAPathsText(OutsideQuotes(call)); }

// Whether a line joins a path's text raw to the text of a message ("cannot read " + path...),
// which is then written somewhere the check of the sink's call cannot see.
bool JoinsARawPathToText(const std::string& line) {
  if (line.find('+') == std::string::npos || !NamesAPathsText(line)) return false;
  static const std::regex joined(
      R"re(""\s*\+\s*[^+;,]*(path_to_utf8\(|\.(generic_|u8)?string\(\)|\.native\(\)))re");
  return std::regex_search(OutsideQuotes(line), joined);
}

TEST(ProductSources, ARawPathInAMessageIsToldFromAQuotedOne) {
  struct Case {
    const char* code;
    bool raw;
  };
  const Case calls[] = {
      {"ZEV_LOG_INFO(GpuLogCategory(), \"Shader storage: {}\", path_to_utf8(folder_));", true},
      {"ZEV_LOG_ERROR(kernel::KernelLogCategory(), \"{}: {}\", path_to_utf8(*file),\n"
       "                  ec ? \"size cannot be read\" : \"too large\");",
       true},
      {"CORE_WARN(\"string file {}, section '{}': {}\",\n              path_to_utf8(path), section, "
       "why);",
       true},
      {"std::fprintf(stderr, \"%s: cannot be read\\n\", path.string().c_str());", true},
      {"TITLE_LOG_ERROR(LogId(), \"%s\", file.filename().u8string().c_str());", true},
      {"ZEV_LOG_INFO(UiLogCategory(), \"Screenshot written: {}\", "
       "text::Quote(path_to_utf8(file)));",
       false},
      {"ZEV_LOG_WARN(OnlineLogCategory(), \"'{}': made anew\", QuotedPath(file));", false},
      {"ZEV_LOG_INFO(c, \"set aside as {}\", text::Quote(aside.filename().string()));", false},
      {"ZEV_LOG_ERROR(c, \"{}: {}\", text::Quote(path_to_utf8(f / \"x\")), why);", false},
      {"ZEV_LOG_DEBUG(c, \"the text's .string() and path_to_utf8() are named\");", false},
      {"ZEV_LOG_INFO(c, \"Pad {}: {} connected\", slot, name);  // path_to_utf8( not", false},
  };
  for (const Case& c : calls) EXPECT_EQ(LogsARawPath(c.code), c.raw) << c.code;
  const Case lines[] = {
      {"      failure = \"cannot create log folder \" + folder.string() + \"; stderr only\";",
       true},
      {"    status_ = \"Could not save \" + path_to_utf8(config_path_);", true},
      {"      text += \" (\" + path_to_utf8(GameDataRoot() / rel) + \")\";", true},
      {"      text += \" (\" + text::Quote(path_to_utf8(GameDataRoot() / rel)) + \")\";", false},
      // A path built from a path, not a message.
      {"  const std::string temp = target.string() + \".tmp.\" + std::to_string(pid);", false},
      {"  return ParseConfigText(read.bytes, path_to_utf8(file), problems);", false},
  };
  for (const Case& c : lines) EXPECT_EQ(JoinsARawPathToText(c.code), c.raw) << c.code;
  // A call is read to the parenthesis that closes it, past parentheses in its text.
  const auto found = SinkCalls("int a;\nCORE_WARN(\"(\", f(')'),\n  path_to_utf8(p));\nb();");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].first, 2);
  EXPECT_TRUE(LogsARawPath(found[0].second)) << found[0].second;
}

// Every source and build file of the product, with a check run on each of its lines (and the
// line before it in its file).
template <typename Check>
void ForEachProductLine(bool sources_only, Check check) {
  for (const char* top : {"app", "runtime", "title", "generated", "content", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / top)) {
      const fs::path& path = entry.path();
      const std::string ext = path.extension().string();
      const bool source = ext == ".h" || ext == ".cpp";
      const bool build = ext == ".cmake" || path.filename() == "CMakeLists.txt";
      if (!entry.is_regular_file() || !(source || (build && !sources_only))) continue;
      std::ifstream in(path);
      const std::string file = fs::relative(path, kSource).generic_string() + ":";
      std::string line, previous;
      for (int number = 1; std::getline(in, line); ++number) {
        check(file + std::to_string(number), line, previous);
        previous = line;
      }
    }
  }
}

// Every source file of the program itself (the shell, the runtime, the title), whole, with its
// name. The tools run in the build on the project's own files.
template <typename Check>
void ForEachProgramSource(Check check) {
  for (const char* top : {"app", "runtime", "title"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSource / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      check(fs::relative(entry.path(), kSource).generic_string(), code);
    }
  }
}

TEST(ProductSources, NoProductOrToolFileTakesTestCode) {
  ForEachProductLine(false, [](const std::string& where, const std::string& line,
                               const std::string&) {
    EXPECT_FALSE(ReachesIntoTests(line)) << where << ": " << line;
  });
}

TEST(ProductSources, PiAndBigEndianWordsHaveOneSpellingEach) {
  ForEachProductLine(true, [](const std::string& where, const std::string& line,
                              const std::string& previous) {
    if (where.starts_with("runtime/console/include/runtime/base/big_endian.h:")) return;
    EXPECT_FALSE(RewritesAHelper(line, previous)) << where << ": " << line;
  });
}

TEST(ProductSources, NoPathReachesALogOrTheTerminalRaw) {
  ForEachProgramSource([](const std::string& file, const std::string& code) {
    for (const auto& [line, call] : SinkCalls(code)) {
      EXPECT_FALSE(LogsARawPath(call)) << file << ":" << line << ": " << call;
    }
    std::istringstream lines(code);
    std::string text;
    for (int number = 1; std::getline(lines, text); ++number) {
      EXPECT_FALSE(JoinsARawPathToText(text)) << file << ":" << number << ": " << text;
    }
  });
}

}  // namespace
}  // namespace product_sources_test
