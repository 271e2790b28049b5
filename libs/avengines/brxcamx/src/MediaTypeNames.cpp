// Names of media-type GUIDs as the format lists write them.
#include <cstdint>
#include <cstdio>

#include "CaptureGraph.h"

namespace brxcamx {

namespace {

// A subtype of the four-character-code family: {code-0000-0010-8000-00AA00389B71}.
constexpr GUID FourCc(char a, char b, char c, char d) {
  // The first character goes into the lowest byte of Data1: FourCc('Y', 'V', 'U', '9') gives
  // 0x39555659. Each char passes through uint8_t because plain char may be signed, and a value
  // above 0x7F would otherwise be sign-extended and set the bits of the higher bytes.
  return {std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
              std::uint32_t(std::uint8_t(d)) << 24,
          0x0000,
          0x0010,
          {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// The family {data1-524F-11CE-9F53-0020AF0BA770}.
constexpr GUID Family524F(std::uint32_t data1) {
  // Only Data1 tells the members apart: in the table below 0xE436EB7B is RGB565 and 0xE436EB7C is
  // RGB555.
  return {data1, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
}

// One row of kNames. The names there are string literals, so a row owns nothing and its pointer
// stays valid for the whole run.
struct NamedType {
  GUID guid;
  const char* name;
};

// Major types, subtypes and format types share one table, as a GUID alone identifies its row.
// Order would matter only for two rows with equal GUIDs, where the first wins. The texts are
// returned to callers unchanged, so editing one changes what the format lists show.
const NamedType kNames[] = {
    {{0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}}, "FORMAT_None"},
    {{0x05589F82, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}}, "FORMAT_MPEGVideo"},
    {{0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}}, "FORMAT_MPEG2Video"},
    {FORMAT_VideoInfo, "FORMAT_VideoInfo"},
    {{0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}}, "FORMAT_VideoInfo2"},
    {FORMAT_WaveFormatEx, "FORMAT_WaveFormatEx"},
    {MEDIATYPE_AnalogAudio, "MEDIATYPE_AnalogAudio"},
    {MEDIATYPE_AnalogVideo, "MEDIATYPE_AnalogVideo"},
    {MEDIATYPE_Audio, "MEDIATYPE_Audio"},
    {{0x670AEA80, 0x3A82, 0x11D0, {0xB7, 0x9B, 0x00, 0xAA, 0x00, 0x37, 0x67, 0xA7}}, "MEDIATYPE_AUXLine21Data(CC)"},
    {FourCc('f', 'i', 'l', 'e'), "MEDIATYPE_File(CC)"},
    {MEDIATYPE_Interleaved, "MEDIATYPE_Interleaved(DV)"},
    {FourCc('m', 'i', 'd', 's'), "MEDIATYPE_Midi"},
    {{0xE06D8020, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}}, "MEDIATYPE_MPEG2_PES(DVD)"},
    {FourCc('s', 'c', 'm', 'd'), "MEDIATYPE_ScriptCommand(CC)"},
    {Family524F(0xE436EB83), "MEDIATYPE_Stream(NoTimeStamp)"},
    {FourCc('t', 'x', 't', 's'), "MEDIATYPE_Text"},
    {{0x0482DEE3, 0x7817, 0x11CF, {0x8A, 0x03, 0x00, 0xAA, 0x00, 0x6E, 0xCB, 0x65}}, "MEDIATYPE_Timecode"},
    {MEDIATYPE_Video, "MEDIATYPE_Video"},
    {FourCc('Y', 'V', 'U', '9'), "MEDIASUBTYPE_YVU9"},
    {FourCc('Y', '4', '1', '1'), "MEDIASUBTYPE_Y411"},
    {FourCc('Y', '4', '1', 'P'), "MEDIASUBTYPE_Y41P"},
    {MEDIASUBTYPE_YUY2, "MEDIASUBTYPE_YUY2"},
    {FourCc('Y', 'V', 'Y', 'U'), "MEDIASUBTYPE_YVYU"},
    {FourCc('U', 'Y', 'V', 'Y'), "MEDIASUBTYPE_UYVY"},
    {FourCc('Y', '2', '1', '1'), "MEDIASUBTYPE_Y211"},
    {FourCc('C', 'L', 'J', 'R'), "MEDIASUBTYPE_CLJR"},
    {FourCc('I', 'F', '0', '9'), "MEDIASUBTYPE_IF09"},
    {FourCc('C', 'P', 'L', 'A'), "MEDIASUBTYPE_CPLA"},
    {MEDIASUBTYPE_MJPG, "MEDIASUBTYPE_MJPG"},
    {FourCc('T', 'V', 'M', 'J'), "MEDIASUBTYPE_TVMJ"},
    {FourCc('W', 'A', 'K', 'E'), "MEDIASUBTYPE_WAKE"},
    {FourCc('C', 'F', 'C', 'C'), "MEDIASUBTYPE_CFCC"},
    {FourCc('I', 'J', 'P', 'G'), "MEDIASUBTYPE_IJPG"},
    {FourCc('P', 'l', 'u', 'm'), "MEDIASUBTYPE_Plum"},
    {Family524F(0xE436EB78), "MEDIASUBTYPE_RGB1 "},
    {Family524F(0xE436EB79), "MEDIASUBTYPE_RGB4"},
    {Family524F(0xE436EB7A), "MEDIASUBTYPE_RGB8"},
    {Family524F(0xE436EB7B), "MEDIASUBTYPE_RGB565"},
    {Family524F(0xE436EB7C), "MEDIASUBTYPE_RGB555"},
    {MEDIASUBTYPE_RGB24, "MEDIASUBTYPE_RGB24"},
    {Family524F(0xE436EB7E), "MEDIASUBTYPE_RGB32"},
    {{0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}}, "MEDIASUBTYPE_ARGB32"},
    {Family524F(0xE436EB7F), "MEDIASUBTYPE_Overlay"},
    {Family524F(0xE436EB89), "MEDIASUBTYPE_QTMovie"},
    {FourCc('r', 'p', 'z', 'a'), "MEDIASUBTYPE_QTRpza"},
    {FourCc('s', 'm', 'c', ' '), "MEDIASUBTYPE_QTSmc"},
    {FourCc('r', 'l', 'e', ' '), "MEDIASUBTYPE_QTRle"},
    {FourCc('j', 'p', 'e', 'g'), "MEDIASUBTYPE_QTJpeg"},
    {FourCc('d', 'v', 's', 'd'), "MEDIASUBTYPE_dvsd"},
    {FourCc('d', 'v', 'h', 'd'), "MEDIASUBTYPE_dvhd"},
    {FourCc('d', 'v', 's', 'l'), "MEDIASUBTYPE_dvsl"},
    {Family524F(0xE436EB80), "MEDIASUBTYPE_MPEG1Packet"},
    {Family524F(0xE436EB81), "MEDIASUBTYPE_MPEG1Payload"},
    {{0x5A9B6A40, 0x1A22, 0x11D1, {0xBA, 0xD9, 0x00, 0x60, 0x97, 0x44, 0x11, 0x1A}}, "MEDIASUBTYPE_VPVideo"},
    {{0x5A9B6A41, 0x1A22, 0x11D1, {0xBA, 0xD9, 0x00, 0x60, 0x97, 0x44, 0x11, 0x1A}}, "MEDIASUBTYPE_VPVBI"},
};

}  // namespace

// Searches the table from the top and falls back to the GUID's hexadecimal form, so an unlisted
// type still gets a distinct text. FourCc('H', '2', '6', '4'), for example, has no row and comes
// out as 34363248-0000-0010-8000-00AA00389B71.
std::string MediaTypeName(const GUID& guid) {
  for (const NamedType& named : kNames)
    if (named.guid == guid) return named.name;
  // The text takes 32 digits, 4 hyphens and the terminator, 37 bytes in all.
  char text[40];
  unsigned long long tail = 0;
  // Gathers the last six bytes into one number, first byte highest, so that they print in order:
  // 00 AA 00 38 9B 71 becomes 0xAA00389B71, and the zero-filled width of 12 below restores the
  // leading 00.
  for (int i = 2; i < 8; ++i) tail = tail << 8 | guid.Data4[i];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(guid.Data1), unsigned(guid.Data2),
                unsigned(guid.Data3), unsigned(guid.Data4[0]) << 8 | guid.Data4[1], tail);
  return text;
}

}  // namespace brxcamx
