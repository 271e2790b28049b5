// The file-transfer byte stream (what a file server or client receives) cut
// into records, fed in pieces whose sizes the input chooses; every record's
// fields read the way either side reads them, and server paths split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "plat/fileprotocol.h"

namespace fp = plat::fileproto;

namespace {

void ReadFields(const fp::Record& record) {
  fp::Reader reader(record);
  std::string text, other;
  std::uint8_t byte = 0;
  std::uint32_t code = 0;
  std::uint64_t size = 0, time = 0;
  std::vector<std::uint8_t> bytes;
  switch (record.type) {
    case fp::Type::Hello: reader.U8(&byte) && reader.Text(&text); break;
    case fp::Type::List:
    case fp::Type::CreateFolder:
    case fp::Type::DeleteFile:
    case fp::Type::DeleteFolder:
    case fp::Type::Download: reader.Text(&text); break;
    case fp::Type::RenameFile:
    case fp::Type::RenameFolder: reader.Text(&text) && reader.Text(&other); break;
    case fp::Type::Upload: reader.Text(&text) && reader.U64(&size); break;
    case fp::Type::Data: reader.Bytes(record.body.size(), &bytes); break;
    case fp::Type::Item: reader.Text(&text) && reader.U8(&byte) && reader.U64(&size) && reader.U64(&time); break;
    case fp::Type::Ready: reader.U32(&code) && reader.U64(&size); break;
    default: reader.U32(&code); break;
  }
  fp::SplitServerPath(text);
  fp::SplitServerPath(other);
  // What the decoder gave must be what an encoder would send for it.
  fp::Decoder again;
  const std::vector<std::uint8_t> wire = fp::Encode(record);
  if (!again.Feed(wire.data(), wire.size())) __builtin_trap();
  const auto back = again.Next();
  if (!back || back->type != record.type || back->body != record.body) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t step = 1 + fuzz::TakeByte(data, size) * 613u;  // pieces of 1 .. 156,316 bytes
  fp::Decoder decoder;
  for (std::size_t at = 0; at < size && !decoder.Failed(); at += step) {
    const std::size_t piece = size - at < step ? size - at : step;
    decoder.Feed(data + at, piece);
    while (const auto record = decoder.Next()) {
      if (record->body.size() >= fp::kMaxRecordBody) __builtin_trap();
      ReadFields(*record);
    }
  }
  return 0;
}
