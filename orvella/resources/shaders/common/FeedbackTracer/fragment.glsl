#version 120
// A feedback value's recent history: the curve through up to 64 points (x, y
// pairs in the widget's pixels, y up from the bottom edge, sorted by x) of
// "thickness" with a glow of "glow_size"; "white_right" whitens the newest
// end, "curve_gradient_opacity" fades the line towards the oldest end,
// "fill_with_alpha" fills between the curve and the baseline (the bottom, or
// the middle with "bipolar"), "fill_gradient_opacity" fades that fill away
// from the curve, and "pulse" breathes the whole with "time".
uniform float segments[128];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform float thickness;
uniform float glow_size;
uniform int white_right;
uniform int curve_gradient_opacity;
uniform int fill_with_alpha;
uniform int fill_gradient_opacity;
uniform int pulse;
uniform int bipolar;
uniform vec4 color;

varying vec2 vPixel;

vec4 over(vec4 below, vec4 above)
{
    float a = above.a + below.a * (1.0 - above.a);
    if (a <= 0.0)
        return vec4(0.0);
    vec3 rgb = (above.rgb * above.a + below.rgb * below.a * (1.0 - above.a)) / a;
    return vec4(rgb, a);
}

float segmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len = dot(ab, ab);
    float t = len > 0.0 ? clamp(dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}

void main()
{
    vec2 p = vPixel;
    float dist = 1.0e6;
    float curveY = -1.0e6;
    bool under = false;
    int last = nb_segments - 1;
    for (int i = 0; i < 63; ++i)
    {
        if (i >= last)
            break;
        vec2 a = vec2(segments[2 * i], segments[2 * i + 1]);
        vec2 b = vec2(segments[2 * i + 2], segments[2 * i + 3]);
        dist = min(dist, segmentDistance(p, a, b));
        if (p.x >= a.x && p.x <= b.x)
        {
            float t = b.x > a.x ? (p.x - a.x) / (b.x - a.x) : 1.0;
            curveY = mix(a.y, b.y, t);
            under = true;
        }
    }
    if (nb_segments == 1)
        dist = length(p - vec2(segments[0], segments[1]));

    float along = total_width > 0.0 ? clamp(p.x / total_width, 0.0, 1.0) : 1.0;
    float breathe = pulse == 1 ? 0.75 + 0.25 * sin(time * 6.2831853) : 1.0;
    vec3 rgb = color.rgb;
    if (white_right == 1)
        rgb = mix(rgb, vec3(1.0), 0.6 * along * along * along);
    float lineAlpha = color.a * breathe * (curve_gradient_opacity == 1 ? along : 1.0);

    vec4 result = vec4(0.0);
    float base = bipolar == 1 ? height * 0.5 : 0.0;
    if (fill_with_alpha == 1 && under && (p.y - base) * (curveY - base) >= 0.0 && abs(p.y - base) <= abs(curveY - base))
    {
        float depth = abs(curveY - base) > 0.0 ? abs(p.y - base) / abs(curveY - base) : 1.0;
        float fillAlpha = fill_gradient_opacity == 1 ? 0.45 * depth : 0.3;
        result = over(result, vec4(rgb, fillAlpha * lineAlpha));
    }
    float halfLine = thickness * 0.5;
    float line = 1.0 - smoothstep(halfLine - 0.5, halfLine + 0.5, dist);
    if (glow_size > 0.0)
        result = over(result, vec4(rgb, 0.35 * lineAlpha * exp(-(dist * dist) / (glow_size * glow_size))));
    result = over(result, vec4(rgb, line * lineAlpha));
    gl_FragColor = result;
}
