#version 120
// One pass of a separable Gaussian convolution along X: standard deviation
// sigma pixels (taps out to three deviations, at most 48 pixels each side) of
// a texture width pixels across, the result multiplied by glowMultiplier.
uniform sampler2D sourceTexture;
uniform float width;
uniform float sigma;
uniform float glowMultiplier;
varying vec2 vTexCoord;
varying vec4 vColour;

void main()
{
    if (sigma <= 0.0)
    {
        gl_FragColor = texture2D(sourceTexture, vTexCoord) * glowMultiplier;
        return;
    }
    vec2 texel = vec2(1.0 / width, 0.0);
    float reach = min(ceil(3.0 * sigma), 48.0);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -48; i <= 48; ++i)
    {
        float x = float(i);
        if (abs(x) > reach)
            continue;
        float weight = exp(-0.5 * x * x / (sigma * sigma));
        sum += texture2D(sourceTexture, vTexCoord + texel * x) * weight;
        total += weight;
    }
    gl_FragColor = sum / total * glowMultiplier;
}
