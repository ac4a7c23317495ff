
#version 410 core
// Stands in for a pass that is not written yet: draws transparent black.
in vec2 vUV;
out vec4 fragColor;

void main() { fragColor = vec4(0.0); }
