
#version 410 core
// Two triangles over the rectangle uRect (x0, y0, x1, y1 in viewport uv);
// vUV is the position in the whole viewport.
uniform vec4 uRect;
out vec2 vUV;

void main() {
  int i = gl_VertexID;
  vec2 c = vec2((i == 1 || i == 2 || i == 4) ? 1.0 : 0.0,
                (i == 2 || i == 4 || i == 5) ? 1.0 : 0.0);
  vec2 p = mix(uRect.xy, uRect.zw, c);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
