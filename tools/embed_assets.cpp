// embed_assets <dist-dir> <output.cpp>
//
// Compresses the built interface (index.html and assets/<file>) with Brotli and writes a C++ source
// that defines quarrow::embedded_assets(). The output file is rewritten only when its content
// changes, so an interface rebuild with identical results does not relink the host.

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct FileType {
  std::string_view extension;
  std::string_view mime_type;
  BrotliEncoderMode mode;
};

constexpr FileType file_types[] = {
    {".html", "text/html; charset=utf-8", BROTLI_MODE_TEXT},
    {".js", "text/javascript; charset=utf-8", BROTLI_MODE_TEXT},
    {".css", "text/css; charset=utf-8", BROTLI_MODE_TEXT},
    {".json", "application/json", BROTLI_MODE_TEXT},
    {".svg", "image/svg+xml", BROTLI_MODE_TEXT},
    {".woff2", "font/woff2", BROTLI_MODE_FONT},
    {".png", "image/png", BROTLI_MODE_GENERIC},
    {".ico", "image/x-icon", BROTLI_MODE_GENERIC},
};

struct Asset {
  std::string url_path;
  const FileType* type;
  std::string compressed;
  std::size_t size;
};

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const FileType& file_type_of(const std::string& url_path) {
  const auto dot = url_path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : url_path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const FileType& type : file_types) {
    if (type.extension == extension) return type;
  }
  fail("no MIME type known for " + url_path + " (extension '" + extension +
       "'); add it to the table in tools/embed_assets.cpp");
}

bool is_url_safe_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~';
         });
}

// The served layout is index.html plus files directly under assets/, with names that need no
// percent-encoding, since the host looks paths up verbatim.
std::string url_path_of(const fs::path& relative) {
  const std::string generic = relative.generic_string();
  if (generic == "index.html") return "/index.html";
  const std::string_view prefix = "assets/";
  if (generic.starts_with(prefix) && is_url_safe_name(generic.substr(prefix.size()))) {
    return "/" + generic;
  }
  fail("unexpected file " + generic +
       " in the interface build; only index.html and assets/<name> (letters, digits, '.', '-', "
       "'_', '~') are embedded");
}

std::string compress(const std::string& data, BrotliEncoderMode mode) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()), '\0');
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("Brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

std::vector<Asset> load_assets(const fs::path& dist) {
  if (!fs::is_directory(dist)) fail(dist.string() + " is not a directory");
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_directory()) continue;
    const fs::path relative = entry.path().lexically_relative(dist);
    if (!entry.is_regular_file()) fail(relative.generic_string() + " is not a regular file");
    files.push_back(relative);
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.generic_string() < b.generic_string();
  });

  std::vector<Asset> assets;
  for (const fs::path& relative : files) {
    std::string url_path = url_path_of(relative);
    const FileType& type = file_type_of(url_path);
    const std::string data = read_file(dist / relative);
    assets.push_back({std::move(url_path), &type, compress(data, type.mode), data.size()});
  }
  const bool has_page = std::any_of(assets.begin(), assets.end(),
                                    [](const Asset& a) { return a.url_path == "/index.html"; });
  if (!has_page) fail("no index.html in " + dist.string());
  return assets;
}

// Emits bytes as string-literal lines: printable characters as-is and everything else as
// three-digit octal escapes, which cannot run into a following digit. '?' is escaped so that byte
// pairs like "??=" do not draw trigraph warnings.
void write_bytes_literal(std::ostream& out, std::string_view bytes) {
  constexpr std::size_t bytes_per_line = 64;
  for (std::size_t start = 0; start < bytes.size(); start += bytes_per_line) {
    out << "    \"";
    for (const char ch : bytes.substr(start, bytes_per_line)) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\' || c == '?') {
        out << '\\' << ch;
      } else if (c >= 0x20 && c < 0x7f) {
        out << ch;
      } else {
        out << '\\' << static_cast<char>('0' + (c >> 6)) << static_cast<char>('0' + ((c >> 3) & 7))
            << static_cast<char>('0' + (c & 7));
      }
    }
    out << "\"\n";
  }
}

void write_string_literal(std::ostream& out, std::string_view text) {
  out << '"';
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') out << '\\';
    out << ch;
  }
  out << '"';
}

std::string generate_source(const std::vector<Asset>& assets) {
  std::ostringstream out;
  out << "// Generated by embed_assets from the interface build. Do not edit.\n"
         "#include <array>\n\n"
         "#include \"bridge/embedded_assets.h\"\n\n"
         "namespace quarrow {\n"
         "namespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // One extra byte for the literal's terminating NUL, which is not part of the data.
    out << "// " << assets[i].url_path << "\n"
        << "constexpr unsigned char asset_" << i << "[" << assets[i].compressed.size() + 1
        << "] =\n";
    write_bytes_literal(out, assets[i].compressed);
    out << "    ;\n\n";
  }
  out << "constexpr std::array<EmbeddedAsset, " << assets.size() << "> assets{{\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "    {";
    write_string_literal(out, assets[i].url_path);
    out << ", ";
    write_string_literal(out, assets[i].type->mime_type);
    out << ", {asset_" << i << ", " << assets[i].compressed.size() << "}, " << assets[i].size
        << "},\n";
  }
  out << "}};\n\n"
         "}  // namespace\n\n"
         "std::span<const EmbeddedAsset> embedded_assets() { return assets; }\n\n"
         "}  // namespace quarrow\n";
  return out.str();
}

std::optional<std::string> read_existing(const fs::path& path) {
  if (!fs::exists(path)) return std::nullopt;
  return read_file(path);
}

void write_if_changed(const fs::path& path, const std::string& content) {
  if (read_existing(path) == content) return;
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) fail("cannot write " + temporary.string());
  }
  fs::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_assets <dist-dir> <output.cpp>\n");
    return 2;
  }
  try {
    write_if_changed(argv[2], generate_source(load_assets(argv[1])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "embed_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
