// The program's options that reach the platform and the keyer: the recording line, the
// sidetone backend and the port pins, as RunProgram read them from the command line.
#pragma once
#include <string>
#include <vector>

#include "platform/datagram.h"
#include "platform/ports.h"
#include "platform/rig.h"

// --keylog FILE: the recording line's file (empty: no recording line).
extern std::string keylogFile;
// --tone auto|alsa|pcspkr|none.
extern std::string toneChoice;
// --com N=DEVICE and --lpt N=DEVICE, in the order given.
extern std::vector<PortPin> portPins;
// --rig MODEL[:DEVICE[:BAUD]] or --rigctld [HOST][:PORT]: the radio (Kind::none: no radio).
extern RigTarget rigTarget;
// --broadcast HOST[:PORT], in the order given: where the log's UDP datagrams go.
extern std::vector<DatagramTarget> broadcastTargets;
// --score-post URL: the score board the running score is posted to (empty: none).
extern std::string scorePostUrl;
