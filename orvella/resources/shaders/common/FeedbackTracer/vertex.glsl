#version 120
// The quad of one window of a feedback history's points: its pixel position (the
// widget's pixels, y up from the bottom edge) goes to the fragments.
varying vec2 vPixel;

void main()
{
    vPixel = gl_Vertex.xy;
    gl_Position = ftransform();
}
