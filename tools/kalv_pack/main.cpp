// kalv-pack: builds a demo description from a TOML manifest, optionally
// appended to a copy of the player, and turns one back into a manifest.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "shell/version.h"
#include "tools/kalv_pack/field_tables.h"
#include "tools/kalv_pack/dump_demo.h"
#include "tools/kalv_pack/file_io.h"
#include "tools/kalv_pack/pack_error.h"
#include "tools/kalv_pack/pack_manifest.h"
#include "tools/kalv_pack/player_image.h"
#include "tools/kalv_pack/starter_intro.h"

namespace {

using namespace kalv::pack;

// 1 GiB, in bytes. ReadFileBytes refuses a larger player by its size before it allocates or reads
// anything.
constexpr uint64_t kMaxPlayerFile = 1ull << 30;

// Goes to standard output when asked for with --help, but to standard error when kalv-pack is run
// without arguments, which counts as a failure.
constexpr const char* kUsage =
    "usage: kalv-pack MANIFEST.toml -o OUT            write the demo description block\n"
    "       kalv-pack MANIFEST.toml --player PLAYER -o OUT\n"
    "                                                 write a copy of PLAYER with the block appended,\n"
    "                                                 compressed (zstd)\n"
    "       kalv-pack --dump FILE DIR                 write DIR/manifest.toml and the slot files\n"
    "                                                 of the block in FILE\n"
    "       kalv-pack new DIR                         write a starter intro into the new folder DIR:\n"
    "                                                 a commented manifest, pictures and a tune\n"
    "       kalv-pack --field-tables                  print the parameter blocks' field tables\n"
    "       --lenient                                 pack values outside their field's range\n"
    "                                                 with a warning instead of an error\n"
    "       --list-inputs                             print the files packing read (the manifest\n"
    "                                                 first), one a line, also when it fails\n"
    "       --strict                                  treat every warning as an error\n"
    "       kalv-pack --help | --version\n"
    "\n"
    "A manifest is at most 1 MiB; the files it names are relative to its folder.\n"
    "A manifest file named \"new\" is given as ./new.\n"
    "An output file is written to a temporary file and renamed, so a failed run\n"
    "leaves no OUT behind; through a symbolic link the file it points to is replaced\n"
    "and the link kept. OUT \"-\" is standard output; a character device or a FIFO\n"
    "is written into (-o /dev/null only checks the manifest); folders, block\n"
    "devices and sockets are refused.\n"
    "Errors: one line \"kalv-pack: FILE:LINE: reason\" on stderr, exit code 1.\n"
    "Warnings: one line \"kalv-pack: FILE:LINE: warning: reason\" each for a show\n"
    "that cannot show what it asks for (a layer switched on that no timeline entry\n"
    "or script command shows, an entry that shows a layer that is off, a text layer\n"
    "without its character set, a picture at alpha, zoom or scale 0, an empty\n"
    "resource that a layer switched on needs); the output is written and the exit\n"
    "code is 0. With --strict they are errors: nothing is written, exit code 1.\n"
    "The player runs the same checks on a packed description (its check option).\n"
    "The manifest format is described in docs/manifest.md, the sequence script\n"
    "language in docs/script.md.\n";

// The command line once parsed. An empty string means "not given"; dump_input and dump_dir are set
// together with dump.
struct Options {
  std::string manifest, output, player;
  std::string dump_input, dump_dir;
  bool dump = false;
  bool lenient = false;
  bool list_inputs = false;
  bool strict = false;
};

// Takes the arguments from left to right and throws ToolError at the first one that does not fit.
// When an option is repeated, its last value wins. Which options go together is checked after the
// loop, so their order on the command line does not matter.
Options ParseArguments(const std::vector<std::string_view>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it again as a manifest or an option. The value may begin with a dash, which is what
    // lets "-o -" name standard output.
    auto value = [&](std::string_view option) {
      if (i + 1 >= args.size()) FailTool(std::string(option) + " needs a value (see kalv-pack --help)");
      return std::string(args[++i]);
    };
    if (a == "-o" || a == "--output") {
      o.output = value(a);
    } else if (a == "--lenient") {
      o.lenient = true;
    } else if (a == "--list-inputs") {
      o.list_inputs = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--player") {
      o.player = value(a);
    } else if (a == "--dump") {
      // Both values must exist before either is taken: with "--dump FILE" alone, i is 0 and the
      // size 2, so 0 + 2 >= 2 fails here.
      if (i + 2 >= args.size()) FailTool("--dump needs FILE and DIR (see kalv-pack --help)");
      o.dump = true;
      o.dump_input = std::string(args[++i]);
      o.dump_dir = std::string(args[++i]);
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not come here, as the test asks for more than one character; it is taken
      // as a manifest name.
      FailTool("unknown option '" + std::string(a) + "' (see kalv-pack --help)");
    } else if (o.manifest.empty()) {
      o.manifest = std::string(a);
    } else {
      FailTool("more than one manifest given ('" + o.manifest + "', '" + std::string(a) + "')");
    }
  }
  // A dump has to leave before the checks below, which insist on a manifest and an output.
  if (o.dump) {
    if (!o.manifest.empty() || !o.output.empty() || !o.player.empty()) {
      FailTool("--dump takes only FILE and DIR");
    }
    return o;
  }
  if (o.manifest.empty()) FailTool("no manifest given (see kalv-pack --help)");
  if (o.output.empty()) FailTool("no output given: use -o OUT");
  // The list of names would end up in the middle of or after the packed bytes and spoil them for
  // whatever reads the output.
  if (o.list_inputs && o.output == "-") FailTool("--list-inputs and -o - would both write to standard output");
  return o;
}

// "kalv-pack: FILE:LINE: " or, without a line, "kalv-pack: FILE: ".
std::string Where(const std::string& file, uint32_t line) {
  return "kalv-pack: " + OneLine(file) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

// Returns false when --strict refuses the warnings (each printed as an error).
bool Pack(const Options& o, std::vector<std::string>& paths_read) {
  // Identities, not names, of the files read, so that an output reaching one of them through a
  // link or another spelling of its path is still recognised.
  std::vector<FileId> inputs;
  std::vector<ManifestError> warnings;
  // Throws at the first error. The warnings are handed over at the very end of packing, so a
  // manifest that fails prints its error without them.
  const std::vector<uint8_t> block = PackManifest(o.manifest, &inputs, o.lenient, &warnings, &paths_read);
  for (const ManifestError& w : warnings) {
    std::fprintf(stderr, "%s%s%s\n", Where(o.manifest, w.line).c_str(), o.strict ? "" : "warning: ",
                 OneLine(w.reason).c_str());
  }
  // Leaves after the warnings are printed but before any output is opened, so an existing OUT
  // stays as it was.
  if (o.strict && !warnings.empty()) return false;
  if (o.player.empty()) {
    // Has to come before the write: by then the rename would already have replaced the input.
    RefuseOutputThatIsAnInput(o.output, inputs);
    WriteOutput(o.output, block, std::nullopt);
    return true;
  }
  const FileRead player = ReadFileBytes(o.player, kMaxPlayerFile);
  if (!player.ok) FailTool("cannot read player " + o.player + ": " + player.error);
  // Adds the player to the files protected, so that OUT cannot name PLAYER itself.
  inputs.push_back(player.id);
  RefuseOutputThatIsAnInput(o.output, inputs);
  const std::vector<uint8_t> out = AppendToPlayer(player.data, block);
  WriteOutput(o.output, out, FileMode(o.player));  // keeps the executable bits
  return true;
}

// Runs one command and returns the exit code. The options that just print something count only as
// the sole argument; "--help" beside others reaches ParseArguments and is refused as unknown.
int Run(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--field-tables") {
    std::fputs(FieldTablesMarkdown().c_str(), stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("kalv-pack %s\n", kalv::kVersion);
    return 0;
  }
  // Declared outside the try block because the handlers and the listing after them need what was
  // filled in before the exception.
  std::string manifest_name;
  std::vector<std::string> paths_read;
  bool list_inputs = false;
  // --list-inputs: the files read, printed whether packing succeeded or not.
  const auto print_inputs = [&] {
    // Still false while the arguments are being parsed, so a wrong command line prints no list.
    if (!list_inputs) return;
    for (const std::string& path : paths_read) std::printf("%s\n", path.c_str());
  };
  try {
    // Recognised as the first argument only, before options are parsed, which is why a manifest of
    // that name must be given as ./new.
    if (!args.empty() && args[0] == "new") {
      if (args.size() != 2) FailTool("new takes one folder: kalv-pack new DIR");
      // Trailing slashes are dropped so that the paths printed below have a single one: "intro//"
      // becomes "intro". A lone "/" is kept, as an empty name would no longer mean the root.
      std::string dir(args[1]);
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      WriteStarterIntro(dir, StarterIntroFiles());
      // The count is one less than the list's size because the message names the manifest
      // separately.
      std::printf("wrote %s/manifest.toml and %zu files; pack it with: kalv-pack %s/manifest.toml -o %s/intro.kalv\n",
                  OneLine(dir).c_str(), StarterIntroFiles().size() - 1, OneLine(dir).c_str(), OneLine(dir).c_str());
      return 0;
    }
    const Options o = ParseArguments(args);
    list_inputs = o.list_inputs && !o.dump;
    // Kept before packing starts, since a ManifestError with an empty file means the manifest and
    // leaves its name to be filled in by the handler.
    manifest_name = o.manifest;
    if (o.dump) {
      const size_t files = DumpDemoFile(o.dump_input, o.dump_dir);
      std::printf("wrote %s/manifest.toml and %zu file%s\n", o.dump_dir.c_str(), files, files == 1 ? "" : "s");
    } else if (!Pack(o, paths_read)) {
      // Warnings refused by --strict arrive as a return value, not an exception, so this path has
      // to print the list itself.
      print_inputs();
      return 1;
    }
    print_inputs();
    return 0;
  } catch (const ManifestError& e) {
    // A file set in the error is one the manifest names, such as a script, and the line then
    // counts in that file. OneLine keeps the message on one line even when a name holds a line
    // break.
    const std::string name = OneLine(e.file.empty() ? manifest_name : e.file), reason = OneLine(e.reason);
    if (e.line > 0) {
      std::fprintf(stderr, "kalv-pack: %s:%u: %s\n", name.c_str(), e.line, reason.c_str());
    } else {
      std::fprintf(stderr, "kalv-pack: %s: %s\n", name.c_str(), reason.c_str());
    }
  } catch (const ToolError& e) {
    std::fprintf(stderr, "kalv-pack: %s\n", OneLine(e.reason).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalv-pack: %s\n", OneLine(e.what()).c_str());
  }
  // Reached after any of the handlers. The list includes a named file that could not be read,
  // because ReadNamedFile records the path before it opens it.
  print_inputs();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program's name, so args[0] is the first real argument. The views point into argv,
  // which outlives Run.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  return Run(args);
}
