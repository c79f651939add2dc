#pragma once
// The start-up video screen, the first window pushed on the stack.
class GameWindowClass;

// The screen that plays the start-up videos and hands over to the first
// screen; null when there is none to show.
GameWindowClass* StartUpVideoScreen();
