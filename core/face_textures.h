#pragma once
// How many face textures the unit models choose from: the first n, from 1,
// with no "textures\\models\\Qv_face_expor<n>.bmp"; at most MostFaceTextures,
// so a face keeps two digits. The count changes which face a man is drawn
// with and so the battle's draws: the check two machines compare before a
// battle counts it the same way.
constexpr int MostFaceTextures = 100;

int count_face_textures();
