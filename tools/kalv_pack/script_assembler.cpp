#include "tools/kalv_pack/script_assembler.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "effects/script/script_commands.h"

namespace kalv::pack {
namespace {

// The range spans both the signed and the unsigned spelling of a 16-bit word, so -1 and 65535 are
// both accepted and give the same bytes.
constexpr int64_t kMinArgument = -32768;
constexpr int64_t kMaxArgument = 65535;  // 16 bits, read as signed by the player
// A label's own number has to stay non-negative when it is stored as a signed 16-bit word.
constexpr int64_t kMaxLabelNumber = 32767;

bool IdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }

bool IsIdentifier(std::string_view s) {
  if (s.empty() || !IdentStart(s[0])) return false;
  for (char c : s) {
    if (!IdentChar(c)) return false;
  }
  return true;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Decimal or 0x hexadecimal, with an optional sign; nullopt when the text
// is not a number. Values far outside any range are capped (they are
// reported as outside 16 bits).
std::optional<int64_t> ParseNumber(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short to match, so it is read as decimal and refused at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    // Capping after every digit keeps the product within 64 bits however long the text is, and
    // 2^40 still fails the range checks made by the callers.
    v = std::min<int64_t>(v * base + d, int64_t{1} << 40);
  }
  return negative ? -v : v;
}

// R0-R9 (either case) as a register number.
std::optional<int32_t> RegisterOf(std::string_view s) {
  // The length must be exactly two, so R10 is not a register but an ordinary identifier.
  if (s.size() == 2 && (s[0] == 'R' || s[0] == 'r') && s[1] >= '0' && s[1] <= '9') return s[1] - '0';
  return std::nullopt;
}

// "L<digits>": a label that names its own number.
std::optional<int64_t> ExplicitLabelNumber(std::string_view name) {
  // Only a capital L counts: "L5" has the number 5, while "l5" and "Loop" are numbered
  // automatically.
  if (name.size() < 2 || name[0] != 'L') return std::nullopt;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return ParseNumber(name.substr(1));
}

// Words of a line without its comment; '=' and ',' separate words too.
std::vector<std::string> Words(std::string_view line) {
  const size_t comment = line.find_first_of(";#");
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      flush();
    } else if (c == '=') {
      flush();
      // The sign is kept as a word of its own, so "R3=5" and "R3 = 5" both give R3, = and 5.
      words.emplace_back("=");
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

struct Command {
  int32_t opcode = 0;
  int32_t argument = 0;
  // Empty when the argument is already final.
  std::string label;  // a label name to resolve into the argument
  uint32_t line = 0;
};

struct LabelDef {
  std::optional<int64_t> number;  // explicit (L<n>) or assigned later
  uint32_t line = 0;
};

class Assembler {
 public:
  ScriptAssembly Run(std::string_view text);

 private:
  // Keeps the first error only, and returns false so that a caller can report and leave in one
  // statement.
  bool Fail(uint32_t line, std::string reason) {
    if (result_.error.empty()) {
      result_.error_line = line;
      result_.error = std::move(reason);
    }
    return false;
  }
  bool Argument(uint32_t line, const std::string& word, bool label_allowed, Command& c);
  bool ParseLine(uint32_t line, std::vector<std::string> words);
  bool Resolve();

  ScriptAssembly result_;
  std::vector<Command> commands_;
  std::map<std::string, LabelDef> labels_;
  // Names in the order of definition, which the map loses by sorting; automatic numbers are handed
  // out in this order.
  std::vector<std::string> label_order_;
  std::set<int32_t> used_numbers_;  // label numbers written as numbers
};

bool Assembler::Argument(uint32_t line, const std::string& word, bool label_allowed, Command& c) {
  // Registers are tried before label names, so R3 means the register even where a label is
  // allowed.
  if (const std::optional<int32_t> r = RegisterOf(word)) {
    c.argument = kScriptFirstRegister + *r;
    return true;
  }
  if (const std::optional<int64_t> n = ParseNumber(word)) {
    if (*n < kMinArgument || *n > kMaxArgument) {
      return Fail(line, "argument " + word + " is outside 16 bits (-32768 to 65535)");
    }
    // Wraps the upper half to negative: 65535 becomes 0xFFFF and then -1, the value the player
    // reads.
    c.argument = static_cast<int16_t>(static_cast<uint16_t>(*n));
    // A jump written with a number reserves it, so no automatic label can become its target by
    // accident.
    if (label_allowed) used_numbers_.insert(c.argument);
    return true;
  }
  if (label_allowed && IsIdentifier(word)) {
    c.label = word;
    return true;
  }
  return Fail(line, "bad argument '" + word + "' (a number or R0-R9" +
                        std::string(label_allowed ? " or a label" : "") + ")");
}

bool Assembler::ParseLine(uint32_t line, std::vector<std::string> words) {
  if (words.empty()) return true;
  // "name:" defines a label here; a command may follow on the same line.
  if (words[0].size() > 1 && words[0].back() == ':') {
    const std::string name = words[0].substr(0, words[0].size() - 1);
    if (!IsIdentifier(name) || RegisterOf(name)) return Fail(line, "bad label name '" + name + "'");
    if (labels_.count(name)) {
      return Fail(line, "label '" + name + "' is already defined on line " + std::to_string(labels_[name].line));
    }
    LabelDef def;
    def.line = line;
    if (const std::optional<int64_t> n = ExplicitLabelNumber(name)) {
      if (*n > kMaxLabelNumber) return Fail(line, "label number of '" + name + "' is above 32767");
      def.number = *n;
      used_numbers_.insert(static_cast<int32_t>(*n));
    }
    labels_[name] = def;
    label_order_.push_back(name);
    Command c;
    c.opcode = op::Label;
    c.label = name;
    c.line = line;
    commands_.push_back(c);
    words.erase(words.begin());
    if (words.empty()) return true;
  }
  Command c;
  c.line = line;
  const std::string mnemonic = Upper(words[0]);
  size_t next = 1;
  if (const std::optional<int32_t> r = RegisterOf(words[0])) {
    // R<n> = value
    if (words.size() < 3 || words[1] != "=") return Fail(line, "a register is set as " + words[0] + " = VALUE");
    c.opcode = kScriptFirstRegister + *r;
    if (!Argument(line, words[2], false, c)) return false;
    next = 3;
  } else if (mnemonic == "RAW") {
    // RAW opcode argument: any command by number.
    if (words.size() < 3) return Fail(line, "RAW needs an opcode and an argument");
    const std::optional<int64_t> o = ParseNumber(words[1]);
    if (!o) return Fail(line, "bad opcode '" + words[1] + "'");
    if (*o < kMinArgument || *o > kMaxArgument) return Fail(line, "opcode " + words[1] + " is outside 16 bits");
    c.opcode = static_cast<int16_t>(static_cast<uint16_t>(*o));
    if (!Argument(line, words[2], false, c)) return false;
    // A label or jump by number keeps its number from automatic labels.
    if (c.opcode == op::Label || c.opcode == op::Goto || c.opcode == op::Gosub) used_numbers_.insert(c.argument);
    next = 3;
  } else {
    const ScriptCommandName* name = FindScriptCommand(std::string_view(mnemonic));
    if (name == nullptr) return Fail(line, "unknown command '" + words[0] + "'");
    c.opcode = name->opcode;
    if (words.size() > 1) {
      const bool label = name->argument == ScriptArgument::Label && name->opcode != op::Label;
      if (!Argument(line, words[1], label, c)) return false;
      if (name->opcode == op::Label) used_numbers_.insert(c.argument);
      next = 2;
    } else if (name->argument != ScriptArgument::Optional) {
      return Fail(line, std::string(name->name) + " needs an argument");
    }
    if (const char* missing = MissingScriptSubject(c.opcode, c.argument); missing != nullptr) {
      return Fail(line, std::string(name->name) + " " + words[1] + ": there is no such " + missing);
    }
  }
  if (words.size() > next) return Fail(line, "unexpected '" + words[next] + "' after the command");
  commands_.push_back(c);
  return true;
}

// Labels without a number of their own take the lowest numbers from 1 up
// that no label or jump in the script uses as a number.
bool Assembler::Resolve() {
  // For example, with labels a, L1 and b and a jump to 3, the numbers 1 and 3 are taken, so a gets
  // 2 and b gets 4. Numbering must finish before the second loop, which reads each label's number.
  int32_t candidate = 1;
  for (const std::string& name : label_order_) {
    LabelDef& def = labels_[name];
    if (def.number) continue;
    while (used_numbers_.count(candidate)) ++candidate;
    def.number = candidate;
    used_numbers_.insert(candidate);
  }
  for (Command& c : commands_) {
    if (c.label.empty()) continue;
    auto it = labels_.find(c.label);
    if (it == labels_.end()) return Fail(c.line, "unknown label '" + c.label + "'");
    c.argument = static_cast<int32_t>(*it->second.number);
  }
  return true;
}

ScriptAssembly Assembler::Run(std::string_view text) {
  uint32_t line = 0;
  size_t start = 0;
  // With <=, empty text and the empty piece after a final newline still pass through as a line
  // without words.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    ++line;
    if (!ParseLine(line, Words(text.substr(start, end - start)))) return result_;
    // Checked after each line rather than each command; a line with a label and a command adds
    // two.
    if (commands_.size() > kScriptCommandCount) {
      Fail(line, "the script has more than " + std::to_string(kScriptCommandCount) + " commands");
      return result_;
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  if (!Resolve()) return result_;
  for (const Command& c : commands_) {
    const auto o = static_cast<uint16_t>(c.opcode), a = static_cast<uint16_t>(c.argument);
    for (const uint16_t v : {o, a}) {
      // Low byte first, opcode before argument, as Int16At reads them back.
      result_.bytes.push_back(static_cast<uint8_t>(v));
      result_.bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  result_.ok = true;
  return result_;
}

// Needs at + 1 inside the span. The bytes FE FF give 0xFFFE, which is -2.
int32_t Int16At(std::span<const uint8_t> b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | b[at + 1] << 8));
}

std::string ArgumentText(int32_t a) {
  if (IsScriptRegister(a)) return "R" + std::to_string(a - kScriptFirstRegister);
  return std::to_string(a);
}

}  // namespace

ScriptAssembly AssembleScript(std::string_view text) { return Assembler().Run(text); }

std::string DisassembleScript(std::span<const uint8_t> script) {
  const size_t count = std::min<size_t>(script.size(), kScriptBytes) / kScriptCommandBytes;
  struct Cmd {
    int32_t opcode, argument;
  };
  std::vector<Cmd> cmds(count);
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    cmds[i] = {Int16At(script, 4 * i), Int16At(script, 4 * i + 2)};
    if (cmds[i].opcode != 0 || cmds[i].argument != 0) used = i + 1;
  }
  // The first LABEL of each number becomes a label line.
  std::map<int32_t, size_t> first_label;
  for (size_t i = 0; i < used; ++i) {
    if (cmds[i].opcode == op::Label && cmds[i].argument >= 0) first_label.emplace(cmds[i].argument, i);
  }
  std::string out;
  for (size_t i = 0; i < used; ++i) {
    const auto [o, a] = cmds[i];
    if (o == op::Label && a >= 0 && first_label[a] == i) {
      out += "L" + std::to_string(a) + ":\n";
      continue;
    }
    std::string text;
    if (IsScriptRegister(o)) {
      text = "R" + std::to_string(o - kScriptFirstRegister) + " = " + ArgumentText(a);
    } else if (const ScriptCommandName* name = FindScriptCommand(o);
               name != nullptr && MissingScriptSubject(o, a) == nullptr) {
      text = std::string(name->name);
      const bool jump = name->argument == ScriptArgument::Label && o != op::Label;
      if (jump && first_label.count(a)) {
        text += " L" + std::to_string(a);
      } else if (name->argument == ScriptArgument::Colour && a >= 0 && a <= 0xFFF) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " 0x%03X", static_cast<unsigned>(a));
        text += buf;
      } else if (name->argument != ScriptArgument::Optional || a != 0) {
        text += " " + ArgumentText(a);
      }
    } else {
      // Also a command by name that names nothing: the assembler refuses
      // that form, and RAW keeps the bytes as they are.
      text = "RAW " + std::to_string(o) + " " + ArgumentText(a);
    }
    out += "    " + text + "\n";
  }
  return out;
}

}  // namespace kalv::pack
