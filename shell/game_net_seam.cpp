// The net manager's seam in the game: forwards to the real functions.
#include "shell/game_net_seam.h"

#include "ai/player_manager.h"
#include "network/directplay.h"
#include "screens/message_box_screen.h"

GameNetSeam TheGameNetSeam;

void GameNetSeam::ProcessMessages() { dp_process_messages(); }
bool GameNetSeam::IsHost() { return dp_is_host(); }
bool GameNetSeam::IsNetworkGame() { return dp_is_network_game(); }
void GameNetSeam::ShutdownTransport() { dp_shutdown(); }
bool GameNetSeam::ServerSendAll(const uint8_t* bytes, int32_t length) { return server_send_all(bytes, length); }
bool GameNetSeam::ClientSend(const uint8_t* bytes, int32_t length) { return client_send(bytes, length); }
bool GameNetSeam::ServerReceive(std::vector<uint8_t>& bytes) { return server_receive(bytes); }
bool GameNetSeam::ClientReceive(std::vector<uint8_t>& bytes) { return client_receive(bytes); }
bool GameNetSeam::IsMultiplayer() { return QAI::CPlayerManager::IsMultiplayer(); }
int32_t GameNetSeam::GetLocalPlayerIndex() { return QAI::CPlayerManager::GetLocalPlayerIndex(); }
void GameNetSeam::SetupSinglePlayer() { QAI::CPlayerManager::SetupSinglePlayer(); }
void GameNetSeam::CloseMessageBox() { MessageBoxScreen::Close(); }
void GameNetSeam::ShowLostConnection(const char* text) {
    MessageBoxScreen::Show(text, MessageBoxScreen::OkButton, HandleLostSession, nullptr);
}
