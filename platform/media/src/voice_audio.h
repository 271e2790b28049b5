// Sound helpers of the voice engine and its tuning object: the speech level
// scale and the files they play and write (16 kHz mono 16-bit samples, raw
// or in a WAV file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::media {

// 0 for silence (below -50 dBFS RMS), then one step per 5 dB up to 9 (-5 dBFS and louder).
int SpeechLevel(const std::int16_t* samples, std::size_t count);

// A WAV file of 16-bit PCM mono 16 kHz samples, or (any file not starting
// with a RIFF header) raw samples. False for other WAV formats and unreadable files.
bool ReadVoiceFile(const std::string& path, std::vector<std::int16_t>* samples);
bool WriteVoiceWav(const std::string& path, const std::vector<std::int16_t>& samples);
// Turns a file of raw samples into a WAV file.
bool WriteWavFromRaw(const std::string& rawPath, const std::string& wavPath);

}  // namespace plat::media
