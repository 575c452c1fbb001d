#version 120
// One pass of a separable blur along Y: a Gaussian of 9 taps whose reach is
// blurSize pixels of a texture height pixels across, brightened by bloom.
uniform sampler2D texture0;
uniform float height;
uniform float blurSize;
uniform float bloom;
varying vec2 vTexCoord;
varying vec4 vColour;

void main()
{
    vec2 stepSize = vec2(0.0, 1.0 / height) * (blurSize / 4.0);
    vec4 sum = texture2D(texture0, vTexCoord) * 0.2270270270;
    sum += texture2D(texture0, vTexCoord + stepSize * 1.0) * 0.1945945946;
    sum += texture2D(texture0, vTexCoord - stepSize * 1.0) * 0.1945945946;
    sum += texture2D(texture0, vTexCoord + stepSize * 2.0) * 0.1216216216;
    sum += texture2D(texture0, vTexCoord - stepSize * 2.0) * 0.1216216216;
    sum += texture2D(texture0, vTexCoord + stepSize * 3.0) * 0.0540540541;
    sum += texture2D(texture0, vTexCoord - stepSize * 3.0) * 0.0540540541;
    sum += texture2D(texture0, vTexCoord + stepSize * 4.0) * 0.0162162162;
    sum += texture2D(texture0, vTexCoord - stepSize * 4.0) * 0.0162162162;
    gl_FragColor = sum * bloom;
}
