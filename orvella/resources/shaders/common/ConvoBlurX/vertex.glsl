#version 120
// Pass-through of the fixed-function inputs: the position through the
// current matrices, the texture coordinate and the colour unchanged.
varying vec2 vTexCoord;
varying vec4 vColour;

void main()
{
    vTexCoord = gl_MultiTexCoord0.xy;
    vColour = gl_Color;
    gl_Position = ftransform();
}
