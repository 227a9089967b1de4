#pragma once

#include <QByteArray>

// Small generated preview pictures, so the service needs no image files and
// no graphics library. Picture `number` looks the same every time.

// A 64 x 48 true-colour PNG.
QByteArray PreviewPng(int number);

// A 64 x 48 GIF of 16 colours.
QByteArray PreviewGif(int number);

// The 19 x 19 "no picture" mark.
QByteArray NoPictureGif();
