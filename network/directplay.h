#pragma once
// The session layer as the net manager reaches it: the client's and the
// server's message queues and the session's state.
#include <cstdint>
#include <vector>

// Handles the session notifications queued since the last call.
void dp_process_messages();
// True while this machine hosts a session.
bool dp_is_host();
// True while a session is up.
bool dp_is_network_game();
// Starts the session layer; false when there is no transport.
bool dp_startup();
// Closes the server and client objects.
void dp_shutdown();

// Sends to every connected player; true when the layer took it.
bool server_send_all(const uint8_t* bytes, int32_t length);
// Sends to the host; true when the layer took it.
bool client_send(const uint8_t* bytes, int32_t length);
// The oldest received message into bytes; false when none waits.
bool server_receive(std::vector<uint8_t>& bytes);
bool client_receive(std::vector<uint8_t>& bytes);
