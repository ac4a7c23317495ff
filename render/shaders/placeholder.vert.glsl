
#version 410 core
// Stands in for a vertex stage that is not written yet.
out vec2 vUV;

void main() {
  vUV = vec2(0.0);
  gl_Position = vec4(0.0, 0.0, 2.0, 1.0);
}
