// The option values shared by the program, the platform and the keyer.
#include "platform/options.h"

std::string keylogFile;
std::string toneChoice = "auto";
std::vector<PortPin> portPins;
RigTarget rigTarget;
std::vector<DatagramTarget> broadcastTargets;
std::string scorePostUrl;
