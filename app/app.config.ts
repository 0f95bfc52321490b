export default defineAppConfig({
  ui: {
    colors: {
      primary: 'orvela',
      secondary: 'blue',
      success: 'green',
      info: 'blue',
      warning: 'yellow',
      error: 'red',
      neutral: 'slate',
    },
  },
})
