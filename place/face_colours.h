#pragma once

// How a face takes its cube colours. Nearest: every pixel takes the nearest
// cube colour. Dithered: error diffusion chooses the cube colours first. The
// document keeps the user's choice; the face writer makes faces by it.
enum class FaceColours { Nearest, Dithered };
