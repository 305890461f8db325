// The DOSBox configuration that joins the emulated COM1 to the serial
// bridge's loopback port: a null modem connecting to 127.0.0.1:port, with
// no line-state bytes in the data (transparent:1) and the carrier (DCD)
// given to the DOS program (usedtr:1: DOSBox then connects once the program
// raises DTR, as a game's start-up does).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu {

// "[serial]\nserial1=nullmodem server:127.0.0.1 port:65535 transparent:1 usedtr:1 txdelay:1\n"
inline constexpr std::size_t dosbox_serial_config_size = 96;

// The configuration's text for port into out, terminated; answers its length.
std::size_t dosbox_serial_config(std::uint16_t port, char (&out)[dosbox_serial_config_size]);

}  // namespace zentu
