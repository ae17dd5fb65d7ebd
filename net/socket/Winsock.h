// Winsock needs one WSAStartup per process before any socket call; everything in the socket
// layer calls this first. The library stays loaded until the process ends.
#pragma once

void EnsureWinsockStarted();
