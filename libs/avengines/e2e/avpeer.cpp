// avpeer: one side of the audio/video engines' two-peer test, run as a child
// program. Arguments: relay port, own id, other id, own camera width, height,
// the other's camera width, height, log folder, shared folder. Prints one report line.
#include <cstdio>
#include <cstdlib>

#include "VideoPeer.h"
#include "plat/media_test.h"

int main(int argc, char** argv) {
  if (argc != 10) {
    std::fprintf(stderr, "usage: avpeer port self other width height otherWidth otherHeight folder shared\n");
    return 2;
  }
  plat::media::UseAudioDriverForTests("dummy");
  avengines::e2e::PeerOptions options;
  options.relayPort = std::atoi(argv[1]);
  options.self = argv[2];
  options.other = argv[3];
  options.width = std::atoi(argv[4]);
  options.height = std::atoi(argv[5]);
  options.otherWidth = std::atoi(argv[6]);
  options.otherHeight = std::atoi(argv[7]);
  options.folder = argv[8];
  options.rendezvous = argv[9];
  options.voicePitch = 300;
  options.otherVoicePitch = 200;
  options.hearMuting = true;
  const avengines::e2e::PeerResult result = avengines::e2e::RunVideoPeer(options);
  std::printf("%s\n", result.Line().c_str());
  return 0;
}
