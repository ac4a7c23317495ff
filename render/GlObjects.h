// Small GL object makers and helpers shared by the renderer's passes.
#pragma once
#include <cstdint>

namespace dvk {

// A 2-D texture with mip level 0 only, filter for minification and
// magnification, wrap for s and t; left unbound.
uint32_t MakeTex(int32_t internalFormat, int32_t width, int32_t height, uint32_t format,
                 uint32_t type, const void* pixels, int32_t filter, int32_t wrap);

// A framebuffer with texture on colour attachment 0 (level 0), left bound to
// GL_FRAMEBUFFER; completeness is not checked.
uint32_t MakeFbo(uint32_t texture);

// Deletes a texture and its framebuffer (either may be 0) and zeroes both handles.
void FreeTexFbo(uint32_t& tex, uint32_t& fbo);
// The same for n pairs.
void FreeTexFbos(uint32_t* tex, uint32_t* fbo, int n);

// Clears the bound framebuffer's viewport to transparent black and nothing
// else: a host's framebuffer may hold other layers around it. The scissor box
// is the host's again afterwards and the scissor test off.
void ClearViewport(const int32_t viewport[4]);

}  // namespace dvk
